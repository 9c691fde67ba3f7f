// The terminal cursor's blink: its pace on the clock, and that it stops while the page is
// hidden. Reduced motion: gate/use-typewriter.test.tsx (read once per module).
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { FakeAttention } from "../tests/fake-attention";
import { BLINK_PERIOD_MS, BLINK_SHOWN_MS, blink } from "./BlinkingCursor";

const cursor = () => ({ style: { visibility: "" } as CSSStyleDeclaration });
const shown = (element: ReturnType<typeof cursor>) => element.style.visibility !== "hidden";

describe("blink", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("keeps its pace: shown for the first 45 % of every 0.85 s, hidden for the rest", () => {
    expect([BLINK_PERIOD_MS, BLINK_SHOWN_MS]).toEqual([850, 382.5]);
    const element = cursor();
    blink(element, new FakeAttention().tracker);
    // [ms since start, shown]: each switch at most a millisecond after its moment, over
    // periods far enough on that a drifting timer would have left the pace.
    const expected: [number, boolean][] = [];
    for (const period of [0, 1, 2, 50, 51]) {
      const at = period * 850;
      expected.push([at, true], [at + 381, true], [at + 384, false], [at + 849, false]);
    }
    let now = 0;
    for (const [at, visible] of expected) {
      vi.advanceTimersByTime(at - now);
      now = at;
      expect([at, shown(element)]).toEqual([at, visible]);
    }
  });

  test("stops while the page is hidden, cursor shown, and starts a period afresh when shown", () => {
    const element = cursor();
    const page = new FakeAttention();
    blink(element, page.tracker);
    vi.advanceTimersByTime(400);
    expect(shown(element)).toBe(false);
    page.hide();
    expect(shown(element)).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
    vi.advanceTimersByTime(5000);
    page.show();
    vi.advanceTimersByTime(381);
    expect(shown(element)).toBe(true);
    vi.advanceTimersByTime(3);
    expect(shown(element)).toBe(false);
  });

  test("goes on at its pace when the window only loses or regains the focus", () => {
    const element = cursor();
    const page = new FakeAttention();
    blink(element, page.tracker);
    vi.advanceTimersByTime(300);
    page.blur();
    vi.advanceTimersByTime(84);
    expect(shown(element)).toBe(false);
    page.focus();
    vi.advanceTimersByTime(467);
    expect(shown(element)).toBe(true);
  });

  test("stopped, leaves the cursor shown and no timer behind", () => {
    const element = cursor();
    const stop = blink(element, new FakeAttention().tracker);
    vi.advanceTimersByTime(400);
    stop();
    expect(shown(element)).toBe(true);
    expect(vi.getTimerCount()).toBe(0);
  });
});
