// Kept in its own file: the animation library reads the system's reduced-motion
// setting once per module instance.
import { act, render, renderHook } from "@testing-library/react";
import { afterAll, beforeAll, describe, expect, test, vi } from "vitest";

import { BlinkingCursor } from "../components/BlinkingCursor";
import { useTypewriter } from "./use-typewriter";

const original = window.matchMedia;

beforeAll(() => {
  window.matchMedia = ((query: string) => ({
    matches: query.includes("reduce"),
    media: query,
    addEventListener: () => undefined,
    removeEventListener: () => undefined,
    addListener: () => undefined,
    removeListener: () => undefined,
  })) as unknown as typeof window.matchMedia;
});
afterAll(() => {
  window.matchMedia = original;
});

describe("useTypewriter", () => {
  test("with reduced motion requested the whole text shows at once", () => {
    vi.useFakeTimers();
    try {
      const { result } = renderHook(() => useTypewriter("контур кпп", 34));
      expect(result.current).toBe("контур кпп");
      act(() => vi.advanceTimersByTime(1000));
      expect(result.current).toBe("контур кпп");
    } finally {
      vi.useRealTimers();
    }
  });
});

describe("BlinkingCursor", () => {
  test("with reduced motion requested the cursor stands shown and keeps no timer", () => {
    vi.useFakeTimers();
    try {
      const { container } = render(<BlinkingCursor className="login-gate__cursor" />);
      act(() => vi.advanceTimersByTime(400));
      expect(container.querySelector<HTMLElement>(".login-gate__cursor")!.style.visibility).toBe("");
      expect(vi.getTimerCount()).toBe(0);
    } finally {
      vi.useRealTimers();
    }
  });
});
