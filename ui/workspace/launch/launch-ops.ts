// Launching the opened sector, polling its launch state, stopping it, copying the journal,
// and the loop that polls while the progress or journal screen is shown.
import type { Commands } from "../../ipc/commands";
import type { RootPort } from "../../model/root-state";
import type { Screen } from "../../model/screens";
import { asText, isRecord } from "../lenient";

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
  port.openScene("download");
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
// last state shown.
export async function pollLaunchState(port: RootPort, api: Commands, isLive: () => boolean): Promise<void> {
  let answer: unknown;
  try {
    answer = await api.getLaunchState();
  } catch {
    return;
  }
  if (!isLive() || !POLLED_SCREENS.includes(port.get().scene)) return;
  const state = isRecord(answer) ? answer : null;
  port.set({ launchState: state });
  if (state === null) return;
  if (state.debugEnabled === true && (state.status === "running" || state.status === "finished")) {
    port.openScene("debug");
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
  show(scene: Screen): void;
  stop(): void;
};

// The loop polls at once and then on a fixed 450 ms timer that does not wait for the
// previous answer; it never ends by itself.
export function createLaunchPolling(poll: (isLive: () => boolean) => Promise<void>): LaunchPolling {
  let shown: Screen | null = null;
  let cancel: (() => void) | null = null;

  const stop = () => {
    cancel?.();
    cancel = null;
  };

  const start = () => {
    let live = true;
    const isLive = () => live;
    const timer = setInterval(() => void poll(isLive), POLL_PERIOD_MS);
    cancel = () => {
      live = false;
      clearInterval(timer);
    };
    void poll(isLive);
  };

  return {
    show(scene) {
      if (scene === shown) return;
      shown = scene;
      stop();
      if (POLLED_SCREENS.includes(scene)) start();
    },
    stop() {
      shown = null;
      stop();
    },
  };
}
