// The gauge arcs' whole-pixel frames on the CPU drawing path: which frames of a 60 Hz
// display a move keeps, a stepper driven by fake timers, and the gauge drawn with them.
import { act, cleanup, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { ProgressGauge } from "./ProgressGauge";
import { ArcStepper, CSS_EASE, DISPLAY_FRAME_MS, arcFrames } from "./arc-steps";
import { percentPerPixel } from "./gauge";

const MOVE = { durationMs: 1000, percentPerPixel: 0.17 };

describe("arcFrames", () => {
  test.each([
    // [what, from, to, move, fewest frames, most frames]
    ["no move", 40, 40, MOVE, 0, 0],
    ["no time: straight to the end", 40, 41, { durationMs: 0, percentPerPixel: 0.17 }, 1, 1],
    ["no pixel size: every display frame", 40, 41, { durationMs: 1000, percentPerPixel: 0 }, 60, 60],
    ["one percent, about six pixels", 40, 41, MOVE, 5, 6],
    ["one percent back", 41, 40, MOVE, 5, 6],
    ["a jump across the gauge: every frame but the last slow ones", 6, 96, MOVE, 50, 59],
    ["less than a pixel: the end only", 40, 40.1, MOVE, 1, 1],
  ])("%s", (_, from, to, move, fewest, most) => {
    const frames = arcFrames(from, to, move);
    expect(frames.length).toBeGreaterThanOrEqual(fewest);
    expect(frames.length).toBeLessThanOrEqual(most);
    if (most > 0) expect(frames.at(-1)).toEqual({ atMs: move.durationMs, strokePercent: to });
  });

  test("each frame is on the display's frame grid, on the ease, and a pixel past the one before", () => {
    const frames = arcFrames(40, 43, MOVE);
    let drawn = 40;
    for (const frame of frames.slice(0, -1)) {
      const index = Math.round(frame.atMs / DISPLAY_FRAME_MS);
      expect(frame.atMs).toBeCloseTo(index * DISPLAY_FRAME_MS, 9);
      expect(frame.strokePercent).toBeCloseTo(40 + 3 * CSS_EASE(frame.atMs / 1000), 9);
      expect(frame.strokePercent - drawn).toBeGreaterThanOrEqual(MOVE.percentPerPixel);
      drawn = frame.strokePercent;
    }
    expect(frames.map((frame) => frame.atMs)).toEqual([...frames.map((frame) => frame.atMs)].sort((a, b) => a - b));
  });

  test("the ease is CSS's: a little past 80 % at half time", () => {
    expect(CSS_EASE(0)).toBe(0);
    expect(CSS_EASE(0.5)).toBeCloseTo(0.8024, 3);
    expect(CSS_EASE(1)).toBe(1);
  });
});

describe("percentPerPixel: the whole-pixel rule at the gauge's drawn size", () => {
  // The progress screen draws the gauge 13rem (208 px) wide: its arc runs on a circle of
  // radius 45 of 100 units, 2π · 45 · 2.08 ≈ 588 px round, so one percent is 5.88 px.
  test.each([
    // [what, drawn width, device pixel ratio, device pixels one percent moves the arc's end]
    ["the progress screen's gauge", 208, 1, 5.88],
    ["the same gauge on a display of twice the density", 208, 2, 11.76],
    ["a gauge drawn half as wide", 104, 1, 2.94],
    ["a ratio the window does not give (0) counts as 1", 208, 0, 5.88],
  ])("%s: a one-percent move keeps a frame per device pixel", (_, width, ratio, pixels) => {
    const frames = arcFrames(40, 41, { durationMs: 1000, percentPerPixel: percentPerPixel(width, ratio) });
    expect(frames.length).toBeGreaterThanOrEqual(Math.floor(pixels) - 1);
    expect(frames.length).toBeLessThanOrEqual(Math.ceil(pixels));
  });

  test("a gauge that is not laid out draws every display frame", () => {
    expect(percentPerPixel(0, 1)).toBe(0);
    expect(arcFrames(40, 41, { durationMs: 1000, percentPerPixel: percentPerPixel(0, 2) })).toHaveLength(60);
  });
});

describe("ArcStepper", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] }));
  afterEach(() => vi.useRealTimers());

  const stepper = () => {
    const drawn: number[] = [];
    return { drawn, arc: new ArcStepper((length) => drawn.push(length), () => MOVE) };
  };

  test("the first length is drawn at once; a move draws its frames in time and ends on the target", () => {
    const { drawn, arc } = stepper();
    arc.moveTo(40);
    expect(drawn).toEqual([40]);
    arc.moveTo(41);
    expect(drawn).toEqual([40]);
    vi.advanceTimersByTime(500);
    const halfway = drawn.length;
    expect(halfway).toBeGreaterThan(1);
    vi.advanceTimersByTime(500);
    expect(drawn.slice(1)).toEqual(arcFrames(40, 41, MOVE).map((frame) => frame.strokePercent));
    vi.advanceTimersByTime(2000);
    expect(drawn.at(-1)).toBe(41);
  });

  test("a move that interrupts another starts from the length drawn last", () => {
    const { drawn, arc } = stepper();
    arc.moveTo(40);
    arc.moveTo(50);
    vi.advanceTimersByTime(300);
    const from = drawn.at(-1)!;
    expect(from).toBeGreaterThan(40);
    expect(from).toBeLessThan(50);
    const before = drawn.length;
    arc.moveTo(45);
    vi.advanceTimersByTime(1000);
    expect(drawn.slice(before)).toEqual(arcFrames(from, 45, MOVE).map((frame) => frame.strokePercent));
  });

  test("a late timer draws the latest frame due and none it missed; cancel draws nothing more", () => {
    vi.useRealTimers();
    vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout"] });
    let now = 0;
    vi.spyOn(performance, "now").mockImplementation(() => now);
    const { drawn, arc } = stepper();
    arc.moveTo(10);
    arc.moveTo(60);
    // The page's thread was busy for 700 ms; the first timer fires then.
    now = 700;
    vi.advanceTimersToNextTimer();
    const due = arcFrames(10, 60, MOVE).filter((frame) => frame.atMs <= 700).at(-1)!;
    expect(drawn).toEqual([10, due.strokePercent]);
    arc.cancel();
    now = 5000;
    vi.runAllTimers();
    expect(drawn).toHaveLength(2);
    vi.restoreAllMocks();
  });
});

describe("ProgressGauge on the CPU drawing path", () => {
  beforeEach(() => vi.useFakeTimers({ toFake: ["setTimeout", "clearTimeout", "performance"] }));
  afterEach(() => {
    cleanup();
    vi.useRealTimers();
  });

  const lengths = (container: HTMLElement) =>
    [...container.querySelectorAll("circle")].map((circle) => [
      circle.getAttribute("class"),
      (circle as SVGCircleElement).style.getPropertyValue("--stroke-percent"),
    ]);

  test("the arcs start at their lengths, move to the next value within 1 s, and the track leaves above 90", () => {
    const gauge = (value: number) => <ProgressGauge value={value} valueColor="cyan" trackColor="grey" stepped />;
    const { container, rerender } = render(gauge(40));
    const stepped = "progress-gauge__arc progress-gauge__%s progress-gauge__arc--stepped";
    expect(lengths(container)).toEqual([
      [stepped.replace("%s", "track"), "50"],
      [stepped.replace("%s", "value"), "40"],
    ]);
    rerender(gauge(45));
    act(() => void vi.advanceTimersByTime(300));
    const [track, value] = lengths(container).map(([, length]) => Number(length));
    expect(value).toBeGreaterThan(40);
    expect(value).toBeLessThan(45);
    expect(track).toBeLessThan(50);
    expect(track).toBeGreaterThan(45);
    act(() => void vi.advanceTimersByTime(700));
    expect(lengths(container).map(([, length]) => length)).toEqual(["45", "45"]);
    rerender(gauge(95));
    act(() => void vi.advanceTimersByTime(1000));
    expect(lengths(container)).toEqual([[stepped.replace("%s", "value"), "95"]]);
  });

  // Each timer that draws is a rendering update of its own: two arcs on two timers drew
  // up to twice the frames of one.
  test("both arcs move on one timer, the track always what the value leaves", () => {
    const gauge = (value: number) => <ProgressGauge value={value} valueColor="cyan" trackColor="grey" stepped />;
    const { container, rerender } = render(gauge(40));
    rerender(gauge(45));
    const steps: number[][] = [];
    while (vi.getTimerCount() > 0) {
      expect(vi.getTimerCount()).toBe(1);
      act(() => void vi.advanceTimersToNextTimer());
      steps.push(lengths(container).map(([, length]) => Number(length)));
    }
    expect(steps.length).toBeGreaterThan(2);
    for (const [track, value] of steps) expect(track + value).toBeCloseTo(90, 9);
    expect(steps.at(-1)).toEqual([45, 45]);
  });

  test("a track that comes back under 90 starts beside the value drawn, never past it", () => {
    const gauge = (value: number) => <ProgressGauge value={value} valueColor="cyan" trackColor="grey" stepped />;
    const { container, rerender } = render(gauge(95));
    rerender(gauge(50));
    const [, startTrack] = lengths(container)[0];
    expect(Number(startTrack)).toBe(0);
    act(() => void vi.advanceTimersByTime(1000));
    expect(lengths(container).map(([, length]) => length)).toEqual(["40", "50"]);
  });
});
