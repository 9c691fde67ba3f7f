// Components with timers or drawing: TypedText and FaceAvatar.
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { FaceAvatar } from "./FaceAvatar";
import { TypedText } from "./TypedText";

describe("TypedText", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("waits for the delay, types one character per step, and restarts when the text changes", () => {
    const { container, rerender, unmount } = render(<TypedText text="abc" delay={100} speed={10} />);
    const shown = () => container.querySelector(".terminal-typed-text")!.textContent;
    act(() => vi.advanceTimersByTime(100));
    expect(shown()).toBe("");
    act(() => vi.advanceTimersByTime(10));
    expect(shown()).toBe("a");
    act(() => vi.advanceTimersByTime(20));
    expect(shown()).toBe("abc");
    rerender(<TypedText text={42} delay={100} speed={10} />);
    expect(shown()).toBe("");
    act(() => vi.advanceTimersByTime(120));
    expect(shown()).toBe("42");
    unmount();
    expect(vi.getTimerCount()).toBe(0);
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
