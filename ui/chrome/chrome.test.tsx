// Window chrome: profile menu keys, window commands, notice timing, theme controller and transition.
import { act, fireEvent, render, renderHook, screen, waitFor } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { useTransientFlag } from "../components/use-transient-flag";
import { LoginGate } from "../gate/LoginGate";
import { restingGateProps } from "../tests/login-gate-props";
import { installScriptedChannel } from "../tests/scripted-channel";
import { ErrorToast } from "./ErrorToast";
import { ProfileMenu } from "./ProfileMenu";
import { WindowFrame } from "./WindowFrame";
import { coveringScale, type Growth, growUntilCovered } from "./disc-growth";
import { menuKeyStep } from "./menu-keys";
import { initTheme, isDarkTheme } from "./theme";
import { createThemeTransition, type TransitionClock, type TransitionRecord } from "./theme-transition";
import { shouldStartDrag } from "./window-commands";

const PROFILE = { id: "p1", title: "Gravik", raw: {} };

describe("profile menu keys", () => {
  test.each([
    ["ArrowDown", -1, 2, { kind: "focus", index: 0 }],
    ["ArrowUp", -1, 2, { kind: "focus", index: 0 }],
    ["ArrowDown", 0, 2, { kind: "focus", index: 1 }],
    ["ArrowDown", 1, 2, { kind: "focus", index: 0 }],
    ["ArrowUp", 0, 2, { kind: "focus", index: 1 }],
    ["Escape", 1, 2, { kind: "close" }],
    ["Enter", 0, 2, null],
  ])("%s with item %i focused of %i", (key, focused, count, expected) => {
    expect(menuKeyStep(key, focused, count)).toEqual(expected);
  });
});

describe("WindowFrame", () => {
  let calls: ReturnType<typeof installScriptedChannel>;
  beforeEach(() => {
    calls = installScriptedChannel({});
  });

  function frame(props: Partial<Parameters<typeof WindowFrame>[0]> = {}) {
    const handlers = { onChangeProfile: vi.fn(), onLogout: vi.fn(), onBack: vi.fn() };
    render(
      <WindowFrame
        profileMenu={(group) => (
          <ProfileMenu profile={PROFILE} groupRef={group} onChangeProfile={handlers.onChangeProfile} onLogout={handlers.onLogout} />
        )}
        onBack={handlers.onBack}
        {...props}
      >
        <p>body</p>
      </WindowFrame>,
    );
    return handlers;
  }

  const menuButton = () => screen.getByRole("button", { name: "Личное дело гражданина" });
  const items = () => screen.getAllByRole("menuitem");

  test("arrow keys open the menu on its first item, move with wrap-around, Escape returns focus", async () => {
    frame();
    const button = menuButton();
    button.focus();
    fireEvent.keyDown(button, { key: "ArrowDown" });
    expect(screen.getByRole("menu", { name: "Меню профиля" })).toBeInTheDocument();
    expect(button).toHaveAttribute("aria-expanded", "true");
    await waitFor(() => expect(document.activeElement).toBe(items()[0]));
    fireEvent.keyDown(items()[0], { key: "ArrowDown" });
    expect(document.activeElement).toBe(items()[1]);
    fireEvent.keyDown(items()[1], { key: "ArrowDown" });
    expect(document.activeElement).toBe(items()[0]);
    fireEvent.keyDown(items()[0], { key: "ArrowUp" });
    expect(document.activeElement).toBe(items()[1]);
    fireEvent.keyDown(items()[1], { key: "Escape" });
    expect(button).toHaveAttribute("aria-expanded", "false");
    await waitFor(() => expect(document.activeElement).toBe(button));
  });

  test.each([
    ["Сменить профиль", "onChangeProfile"],
    ["Выйти", "onLogout"],
  ] as const)("the item %s closes the menu and calls %s", (name, handler) => {
    const handlers = frame();
    fireEvent.click(menuButton());
    fireEvent.click(screen.getByRole("menuitem", { name }));
    expect(handlers[handler]).toHaveBeenCalledOnce();
    expect(menuButton()).toHaveAttribute("aria-expanded", "false");
  });

  test("a press outside the right group closes the menu; the minimise button keeps it open", () => {
    frame();
    fireEvent.click(menuButton());
    const minimise = screen.getByRole("button", { name: "Свернуть окно" });
    fireEvent.pointerDown(minimise);
    fireEvent.click(minimise);
    expect(menuButton()).toHaveAttribute("aria-expanded", "true");
    expect(calls.map((call) => call.cmd)).toContain("window_minimize");
    fireEvent.pointerDown(screen.getByText("body"));
    expect(menuButton()).toHaveAttribute("aria-expanded", "false");
  });

  test("presses on the bare title bar start a window move, presses on controls do not", () => {
    frame({ back: true });
    const dragCount = () => calls.filter((call) => call.cmd === "window_start_dragging").length;
    fireEvent.pointerDown(screen.getByText("Тарнвик", { selector: ".window-frame__caption" }), { button: 0 });
    expect(dragCount()).toBe(1);
    fireEvent.pointerDown(screen.getByRole("button", { name: "Назад" }), { button: 0 });
    fireEvent.pointerDown(menuButton(), { button: 0 });
    fireEvent.pointerDown(screen.getByRole("button", { name: "Закрыть окно" }), { button: 0 });
    fireEvent.pointerDown(screen.getByText("Тарнвик", { selector: ".window-frame__caption" }), { button: 2 });
    expect(dragCount()).toBe(1);
  });

  test("no profile means no profile button; back shows only with a handler", () => {
    render(<WindowFrame back title="Модули" />);
    expect(screen.queryByRole("button", { name: "Личное дело гражданина" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Назад" })).toBeNull();
    expect(screen.getByText("Модули")).toBeInTheDocument();
  });
});

describe("shouldStartDrag", () => {
  test.each([
    ["<span id='t'>caption</span>", 0, true],
    ["<button><svg><path id='t'/></svg></button>", 0, false],
    ["<a href='#'><span id='t'>x</span></a>", 0, false],
    ["<div role='menu'><span id='t'>x</span></div>", 0, false],
    ["<span id='t'>caption</span>", 1, false],
  ])("%s with button %i", (markup, button, expected) => {
    document.body.innerHTML = markup;
    expect(shouldStartDrag({ button, target: document.getElementById("t") })).toBe(expected);
  });
});

describe("notice timing", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("shows for the duration after each change to a non-empty text", () => {
    const { result, rerender } = renderHook(({ value }) => useTransientFlag(value, 4200), {
      initialProps: { value: "" },
    });
    expect(result.current).toBe(false);
    rerender({ value: "Сбой связи с сектором" });
    expect(result.current).toBe(true);
    act(() => vi.advanceTimersByTime(4199));
    expect(result.current).toBe(true);
    act(() => vi.advanceTimersByTime(1));
    expect(result.current).toBe(false);
    // The same text again is no change: nothing shows.
    rerender({ value: "Сбой связи с сектором" });
    expect(result.current).toBe(false);
    // A new text restarts the time.
    rerender({ value: "Сбой запуска сектора" });
    act(() => vi.advanceTimersByTime(3000));
    rerender({ value: "Сбой протокола" });
    act(() => vi.advanceTimersByTime(3000));
    expect(result.current).toBe(true);
    // An empty text hides at once.
    rerender({ value: "" });
    expect(result.current).toBe(false);
  });

  // Both notices rendered as the page renders them, keyed by the failure text they show.
  const gateNotice = (error: string) => <LoginGate {...restingGateProps()} error={error} />;
  const errorNotice = (error: string) => <ErrorToast error={error} />;

  test.each([
    ["the gate's notice", 4000, "Сбой авторизации", gateNotice],
    ["the error notice", 4200, "Сбой протокола", errorNotice],
  ])("%s shows for %i ms with the label %s and the failure text", (_name, duration, label, view) => {
    const labels = () => [...document.querySelectorAll(".terminal-toast__label")].map((node) => node.textContent);
    const messages = () => [...document.querySelectorAll(".terminal-toast__message")].map((node) => node.textContent);
    const { rerender } = render(view(""));
    expect(labels()).toEqual([]);

    rerender(view("Сбой связи с сектором"));
    expect(labels()).toEqual([label]);
    expect(messages()).toEqual(["Сбой связи с сектором"]);
    act(() => vi.advanceTimersByTime(duration - 1));
    expect(labels()).toEqual([label]);
    act(() => vi.advanceTimersByTime(1));
    expect(labels()).toEqual([]);

    // The same text again is no change; a different one shows the notice anew.
    rerender(view("Сбой связи с сектором"));
    expect(labels()).toEqual([]);
    rerender(view("Сбой запуска сектора"));
    expect(messages()).toEqual(["Сбой запуска сектора"]);
  });
});

describe("theme controller", () => {
  test.each([
    [null, false, true],
    ["", false, true],
    ["dark", false, true],
    ["light", true, false],
    ["auto", true, true],
    ["auto", false, false],
    ["sepia", true, false],
  ])("stored %j with system dark %s is dark: %s", (stored, systemDark, dark) => {
    expect(isDarkTheme(stored, systemDark)).toBe(dark);
  });

  test("initTheme applies the stored theme and toggleTheme flips and stores it", () => {
    localStorage.setItem("theme", "auto");
    window.matchMedia = vi.fn().mockReturnValue({ matches: true }) as never;
    initTheme(window);
    const root = document.documentElement;
    expect(root.classList.contains("dark")).toBe(true);
    window.toggleTheme!();
    expect(root.classList.contains("dark")).toBe(false);
    expect(localStorage.getItem("theme")).toBe("light");
    window.toggleTheme!();
    expect(localStorage.getItem("theme")).toBe("dark");
  });
});

describe("theme transition", () => {
  function fakeClock() {
    let now = 1000;
    let frames: Array<() => void> = [];
    const timers = new Map<number, { at: number; run: () => void }>();
    let next = 1;
    const clock: TransitionClock = {
      now: () => now,
      requestFrame: (callback) => {
        frames.push(callback);
        return frames.length;
      },
      cancelFrame: () => undefined,
      setTimer: (run, ms) => {
        timers.set(next, { at: now + ms, run });
        return next++ as unknown as ReturnType<typeof setTimeout>;
      },
      clearTimer: (handle) => void timers.delete(handle as unknown as number),
    };
    const frame = () => {
      const due = frames;
      frames = [];
      due.forEach((run) => run());
    };
    const advance = (ms: number) => {
      now += ms;
      for (const [id, timer] of [...timers].sort((a, b) => a[1].at - b[1].at)) {
        if (timer.at <= now && timers.has(id)) {
          timers.delete(id);
          timer.run();
        }
      }
    };
    return { clock, frame, advance };
  }

  test("flips once 180 ms after two frames, drops a second call, and ends after 1280 ms", () => {
    const { clock, frame, advance } = fakeClock();
    const flip = vi.fn();
    const shown: Array<TransitionRecord | null> = [];
    const transition = createThemeTransition({ isDark: () => true, flip, show: (r) => shown.push(r), clock });
    transition.request();
    expect(shown).toEqual([{ id: "transition-1000", willBeDark: false }]);
    transition.request();
    frame();
    advance(500);
    expect(flip).not.toHaveBeenCalled();
    frame();
    advance(179);
    expect(flip).not.toHaveBeenCalled();
    advance(1);
    expect(flip).toHaveBeenCalledOnce();
    advance(599);
    expect(shown).toHaveLength(1);
    advance(1);
    expect(shown).toEqual([{ id: "transition-1000", willBeDark: false }, null]);
    transition.request();
    expect(shown).toHaveLength(3);
  });

  test("when frames are too slow the theme still flips, once, as the transition ends", () => {
    const { clock, frame, advance } = fakeClock();
    const flip = vi.fn();
    const transition = createThemeTransition({ isDark: () => false, flip, show: () => undefined, clock });
    transition.request();
    frame();
    advance(1279);
    expect(flip).not.toHaveBeenCalled();
    advance(1);
    expect(flip).toHaveBeenCalledOnce();
    frame();
    advance(1000);
    expect(flip).toHaveBeenCalledOnce();
  });
});

describe("theme disc growth cut where it covers the window", () => {
  // The scale a growth shows `seconds` after it starts, solving the ease's curve for time.
  const scaleAt = (growth: Growth, seconds: number) => {
    const [x1, y1, x2, y2] = growth.ease;
    const bezier = (a: number, b: number, u: number) => 3 * (1 - u) ** 2 * u * a + 3 * (1 - u) * u * u * b + u ** 3;
    const time = Math.min(1, seconds / growth.duration);
    let low = 0;
    let high = 1;
    for (let i = 0; i < 60; i += 1) {
      const mid = (low + high) / 2;
      if (bezier(x1, x2, mid) < time) low = mid;
      else high = mid;
    }
    return growth.from + (growth.to - growth.from) * bezier(y1, y2, low);
  };
  const FULL: Growth = { from: 0.08, to: 1, duration: 0.6, ease: [0.4, 0, 0.2, 1] };

  test.each([
    ["the launcher's window", 900, 600],
    ["a tall window", 600, 1400],
    ["a large screen", 2560, 1440],
  ])("%s: the cut growth shows the same scales until it covers, then stops", (_name, width, height) => {
    const diameter = 2 * Math.hypot(width, height) + 120;
    const cover = coveringScale(width, height, diameter);
    const cut = growUntilCovered(FULL, cover);
    expect(cut.to).toBe(cover);
    expect(cut.duration).toBeLessThan(FULL.duration);
    for (let step = 0; step <= 20; step += 1) {
      const seconds = (cut.duration * step) / 20;
      expect(scaleAt(cut, seconds)).toBeCloseTo(scaleAt(FULL, seconds), 6);
    }
    // Covered: the disc reaches every corner of the box with a pixel to spare.
    expect((diameter * cut.to) / 2).toBeGreaterThan(Math.hypot(width / 2, height / 2));
  });

  test.each([
    ["a disc too small to cover before its growth ends", 1.2],
    ["a disc that covers before it starts", 0.05],
  ])("%s keeps the whole growth", (_name, cover) => {
    expect(growUntilCovered(FULL, cover)).toEqual(FULL);
  });
});
