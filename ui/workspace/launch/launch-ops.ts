// Launching the opened sector, polling its launch state, stopping it, copying the journal,
// and the loop that polls while the progress or journal screen is shown.
import type { AttentionTracker } from "../../components/page-attention";
import type { Commands } from "../../ipc/commands";
import type { RootPort } from "../../model/root-state";
import type { Screen } from "../../model/screens";
import { asText } from "../lenient";
import { joinLaunchAnswer, sameLaunchState, type HeldLog } from "./launch-state";

export const LAUNCH_FAILURE = "Сбой запуска сектора";
export const PROTOCOL_FAILURE = "Сбой протокола";
export const POLL_PERIOD_MS = 450;

export async function launchSector(port: RootPort, api: Commands): Promise<void> {
  const { selectedServerId, profiles, selectedProfileId } = port.get();
  if (selectedServerId === "") return;
  const profile = profiles.find((entry) => entry.id === selectedProfileId) ?? null;
  try {
    await api.launchMinecraft(selectedServerId, profile?.id ?? null, profile?.title || null);
  } catch {
    port.set({ error: LAUNCH_FAILURE });
    return;
  }
  port.set({ error: "", launchState: null });
  port.openScreen("download");
}

export type ClipboardWriter = Pick<Clipboard, "writeText">;

// Copies the journal's display lines, one per line. Failures are ignored: there is
// nothing useful to tell the user, and a page without clipboard access has none.
export async function copyJournal(
  lines: readonly string[],
  clipboard: ClipboardWriter | undefined = globalThis.navigator?.clipboard,
): Promise<void> {
  try {
    await clipboard?.writeText(lines.join("\n"));
  } catch {
    // refused or unavailable
  }
}

const POLLED_SCREENS: readonly Screen[] = ["download", "debug"];

// One poll. Its answer is dropped once the loop that sent it was cancelled (`isLive`
// false) or the progress or journal screen is no longer shown. The loop is cancelled by
// an effect after the render, so a screen change made outside a click (sign-out after
// the exit command) leaves a gap in which only the screen check stops a late answer
// from putting the launch state back or opening the journal. A failed poll leaves the
// last state shown. `log` holds the log of the last answer applied, so that the next
// answer brings only the entries added since; a dropped answer leaves it as it was, and
// the native side then sends the whole log again.
export async function pollLaunchState(
  port: RootPort,
  api: Commands,
  isLive: () => boolean,
  log: { current: HeldLog | null } = { current: null },
): Promise<void> {
  let answer: unknown;
  try {
    answer = await api.getLaunchState(log.current?.version ?? null);
  } catch {
    return;
  }
  if (!isLive() || !POLLED_SCREENS.includes(port.get().screen)) return;
  const joined = joinLaunchAnswer(log.current, answer);
  log.current = joined?.held ?? null;
  if (joined === null) return;
  const { state } = joined;
  // An answer that changes nothing (the game running, its log as it was) re-renders
  // nothing: every poll would otherwise redraw the screen for the same picture.
  if (!sameLaunchState(port.get().launchState, state)) port.set({ launchState: state });
  if (state === null) return;
  const running = state.status === "running" || state.status === "finished";
  if (state.debugEnabled === true && running && port.get().screen !== "debug") {
    port.openScreen("debug");
  }
  const error = asText(state.error);
  if (state.status === "error" && error !== "") port.set({ error });
}

export async function terminateLaunch(port: RootPort, api: Commands): Promise<void> {
  try {
    await api.terminateLaunch();
  } catch {
    port.set({ error: PROTOCOL_FAILURE });
  }
}

export type LaunchPolling = {
  // Tells the loop which screen is shown; a change of screen ends the running loop
  // and, on the progress or journal screen, starts a new one.
  show(screen: Screen): void;
  stop(): void;
};

// `owed`: the loop's first poll has not gone out yet.
type Loop = { live: boolean; owed: boolean; timer?: ReturnType<typeof setInterval> };

// Whether the page is shown; a hidden page (the window minimised) is polled for nothing.
export type PageShown = Pick<AttentionTracker, "state" | "subscribe">;

const ALWAYS_SHOWN: PageShown = { state: { shown: true, focused: true }, subscribe: () => () => {} };

// The loop polls at once and then on a fixed 450 ms timer; it never ends by itself. Only
// one poll is out at a time, across loops too: a tick that comes while the previous
// answer is outstanding is skipped, so answers arrive in the order asked and a slow
// service cannot pile up requests. A loop that starts while an earlier loop's answer is
// outstanding sends its first poll as soon as that answer is in. While the page is hidden
// the loop waits without a timer; shown again, it polls at once and goes on every 450 ms.
export function createLaunchPolling(
  poll: (isLive: () => boolean) => Promise<void>,
  page: PageShown = ALWAYS_SHOWN,
): LaunchPolling {
  let shown: Screen | null = null;
  let current: Loop | null = null;
  let waiting = false;

  const send = (loop: Loop) => {
    if (waiting || !loop.live) return;
    waiting = true;
    loop.owed = false;
    const settle = () => {
      waiting = false;
      if (current?.owed) send(current);
    };
    poll(() => loop.live).then(settle, settle);
  };

  const pause = (loop: Loop) => {
    clearInterval(loop.timer);
    loop.timer = undefined;
  };

  const run = (loop: Loop) => {
    if (loop.timer !== undefined || !page.state.shown) return;
    loop.timer = setInterval(() => send(loop), POLL_PERIOD_MS);
    loop.owed = true;
    send(loop);
  };

  const stop = () => {
    if (current === null) return;
    current.live = false;
    pause(current);
    current = null;
  };

  const start = () => {
    const loop: Loop = { live: true, owed: true };
    current = loop;
    run(loop);
  };

  page.subscribe(({ shown: pageShown }) => {
    if (current === null) return;
    if (pageShown) run(current);
    else pause(current);
  });

  return {
    show(screen) {
      if (screen === shown) return;
      shown = screen;
      stop();
      if (POLLED_SCREENS.includes(screen)) start();
    },
    stop() {
      shown = null;
      stop();
    },
  };
}
