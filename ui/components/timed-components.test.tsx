// Components with timers or drawing: TypedText and FaceAvatar.
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { FaceAvatar } from "./FaceAvatar";
import { TypedText, typedLength } from "./TypedText";

describe("typedLength", () => {
  test.each([
    // elapsed, length, delay, speed, shown
    [0, 3, 100, 10, 0],
    [109, 3, 100, 10, 0],
    [110, 3, 100, 10, 1],
    [125, 3, 100, 10, 2],
    [130, 3, 100, 10, 3],
    [5000, 3, 100, 10, 3],
    [13, 4, 0, 14, 0],
    [14, 4, 0, 14, 1],
    [0, 4, 0, 0, 4],
  ])("%i ms after asking for %i characters (delay %i, step %i): %i shown", (elapsed, length, delay, speed, shown) => {
    expect(typedLength(elapsed, length, delay, speed)).toBe(shown);
  });
});

describe("TypedText", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("types a growing prefix on the clock's schedule, at most a frame late, and restarts when the text changes", () => {
    const text = "abcdefgh";
    const { container, rerender, unmount } = render(<TypedText text={text} delay={100} speed={20} />);
    const shown = () => container.querySelector(".terminal-typed-text")!.textContent;
    let previous = "";
    for (let elapsed = 1; elapsed <= 100 + text.length * 20 + 20; elapsed += 1) {
      act(() => vi.advanceTimersByTime(1));
      const now = shown();
      expect(text.startsWith(now)).toBe(true);
      expect(now.length).toBeGreaterThanOrEqual(previous.length);
      expect(now.length).toBeLessThanOrEqual(typedLength(elapsed, text.length, 100, 20));
      expect(now.length).toBeGreaterThanOrEqual(typedLength(elapsed - 17, text.length, 100, 20));
      previous = now;
    }
    expect(shown()).toBe(text);
    rerender(<TypedText text={42} delay={100} speed={10} />);
    expect(shown()).toBe("");
    act(() => vi.advanceTimersByTime(140));
    expect(shown()).toBe("42");
    unmount();
    expect(vi.getTimerCount()).toBe(0);
  });

  test("a text typed faster than frames are drawn changes at most once a frame", () => {
    const { container } = render(<TypedText text={"x".repeat(40)} speed={4} />);
    const changes: number[] = [];
    let last = "";
    for (let elapsed = 1; elapsed <= 200; elapsed += 1) {
      act(() => vi.advanceTimersByTime(1));
      const now = container.querySelector(".terminal-typed-text")!.textContent;
      if (now !== last) changes.push(elapsed);
      last = now;
    }
    expect(last).toHaveLength(40);
    const gaps = changes.slice(1).map((at, i) => at - changes[i]);
    expect(Math.min(...gaps)).toBeGreaterThanOrEqual(16);
  });

  test("a removed text asks for no more frames while it waits or types", () => {
    for (const removeAfter of [50, 130]) {
      const { unmount } = render(<TypedText text="abcdef" delay={100} speed={20} />);
      act(() => vi.advanceTimersByTime(removeAfter));
      unmount();
      expect(vi.getTimerCount()).toBe(0);
    }
  });
});

describe("FaceAvatar", () => {
  test.each([undefined, null, ""])("draws no element without a skin (%j)", (skinUrl) => {
    const { container } = render(<FaceAvatar skinUrl={skinUrl} />);
    expect(container.innerHTML).toBe("");
  });

  test("draws a canvas of the given size with a skin", () => {
    const { container } = render(<FaceAvatar skinUrl="https://skins.example/a.png" width={24} height={24} />);
    const canvas = container.querySelector("canvas")!;
    expect([canvas.width, canvas.height, canvas.style.width]).toEqual([24, 24, "24px"]);
  });
});
