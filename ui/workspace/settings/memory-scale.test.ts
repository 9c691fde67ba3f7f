// Memory scale steps, the closest step and memory labels.
import { describe, expect, test } from "vitest";

import { closestStepIndex, memoryLabel, memoryScale } from "./memory-scale";

const gigabytes = (...values: number[]) => values.map((value) => value * 1024);
const range = (from: number, to: number, stride = 1) =>
  Array.from({ length: Math.floor((to - from) / stride) + 1 }, (_, index) => from + index * stride);

describe("memoryScale", () => {
  test.each([
    ["absent", undefined, [0, 1024]],
    ["under 1024", 512, [0, 1024]],
    ["1024", 1024, [0, 1024]],
    ["8192", 8192, [0, ...gigabytes(...range(1, 8))]],
    ["16000", 16000, [0, ...gigabytes(...range(1, 15)), 16000]],
    ["17408", 17408, [0, ...gigabytes(...range(2, 16, 2)), 17408]],
    ["32768", 32768, [0, ...gigabytes(...range(2, 32, 2))]],
    ["a part gigabyte above a whole scale", 16 * 1024 + 500, [0, ...gigabytes(...range(1, 16)), 16 * 1024 + 500]],
  ])("%s", (_case, max, steps) => {
    expect(memoryScale(max)).toEqual(steps);
  });

  test.each([1024, 8192, 16000, 16 * 1024 + 1, 17408, 32768, 65536, 100000, 1 << 20])(
    "%i stays within 18 steps and ends at the maximum",
    (max) => {
      const steps = memoryScale(max);
      expect(steps.length).toBeLessThanOrEqual(18);
      expect(steps[steps.length - 1]).toBe(max);
    },
  );
});

describe("closestStepIndex", () => {
  const oneGbStride = memoryScale(8192);
  test.each([
    ["exact step", 4096, 4],
    ["3000 rounds to 3072", 3000, 3],
    ["a tie between 1024 and 2048 takes the lower", 1536, 1],
    ["a tie between 0 and 1024 takes automatic", 512, 0],
    ["just above the middle goes up", 1537, 2],
    ["above the last step", 99999, 8],
    ["negative", -5, 0],
  ])("%s", (_case, value, index) => {
    expect(closestStepIndex(oneGbStride, value)).toBe(index);
  });

  test("a tie on a 2 GB stride takes the lower step", () => {
    const steps = memoryScale(32768);
    expect(steps[closestStepIndex(steps, 3072)]).toBe(2048);
  });
});

describe("memoryLabel", () => {
  test.each([
    [0, "Авто"],
    [-1, "Авто"],
    [1024, "1 ГБ"],
    [8192, "8 ГБ"],
    [16000, "15.6 ГБ"],
    [1536, "1.5 ГБ"],
    [17408, "17 ГБ"],
  ])("%i reads %j", (value, label) => {
    expect(memoryLabel(value)).toBe(label);
  });
});
