// The typed status line step by step with fake timers.
import { act, renderHook } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { useTypewriter } from "./use-typewriter";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

describe("useTypewriter", () => {
  test("starts empty and adds one character per step until the text is complete", () => {
    const { result, unmount } = renderHook(() => useTypewriter("abc", 34));
    expect(result.current).toBe("");
    act(() => vi.advanceTimersByTime(33));
    expect(result.current).toBe("");
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toBe("a");
    act(() => vi.advanceTimersByTime(68));
    expect(result.current).toBe("abc");
    expect(vi.getTimerCount()).toBe(0);
    unmount();
  });
});
