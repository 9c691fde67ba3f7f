// Gauge geometry: rounding of the shown value, arc lengths and the track cut-off.
import { describe, expect, test } from "vitest";

import { CIRCUMFERENCE, gaugeGeometry, gaugeStyleVariables } from "./gauge";

const dashLength = (dash: string) => Number(dash.split(" ")[0]);

describe("gaugeGeometry", () => {
  test.each([
    [0, 0, 90],
    [6, 6, 84],
    [42.5, 43, 47],
    [42.49, 42, 48],
    [89.5, 90, 0],
    [90, 90, 0],
    [90.4, 90, 0],
    [90.5, 91, null],
    [91, 91, null],
    [100, 100, null],
    [140, 100, null],
    [-3, 0, 90],
    [Number.NaN, 0, 90],
  ])("value %d shows %d with a track of %j percent", (value, shown, track) => {
    const geometry = gaugeGeometry(value);
    expect(geometry.shown).toBe(shown);
    expect(geometry.value.strokePercent).toBe(shown);
    expect(geometry.track?.strokePercent ?? null).toBe(track);
  });

  test.each([0, 17, 43, 90])("arcs and gaps of value %d add up to the circumference", (value) => {
    const { value: arc, track } = gaugeGeometry(value);
    const gaps = (2 * 5 * CIRCUMFERENCE) / 100;
    expect(dashLength(arc.dash) + dashLength(track!.dash) + gaps).toBeCloseTo(CIRCUMFERENCE, 6);
  });

  test("dashes are followed by a gap of one circumference", () => {
    expect(gaugeGeometry(50).value.dash).toBe(`${(50 * CIRCUMFERENCE) / 100} ${CIRCUMFERENCE}`);
    expect(CIRCUMFERENCE).toBeCloseTo(282.743, 3);
  });
});

describe("gaugeStyleVariables", () => {
  test("carries the gauge parameters", () => {
    const variables = gaugeStyleVariables();
    expect(variables).toMatchObject({
      "--circle-size": "100px",
      "--gap-percent": "5",
      "--offset-factor": "0",
      "--transition-length": "1s",
      "--transition-step": "200ms",
      "--delay": "0s",
      "--percent-to-deg": "3.6deg",
    });
    expect(Number(variables["--circumference"])).toBeCloseTo(282.743, 3);
    expect(variables["--percent-to-px"]).toMatch(/^2\.8274\d*px$/);
  });
});
