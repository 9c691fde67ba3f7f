// A root port over plain state plus a command client whose answers a test scripts, for
// driving the workspace operations without React.
import { vi } from "vitest";

import { commands, type Commands } from "../ipc/commands";
import { initialRootState, type RootPort, type RootState } from "../model/root-state";
import type { Screen } from "../model/screens";

export type FakeRoot = RootPort & { state: RootState; screens: Screen[] };

export function fakeRoot(initial: Partial<RootState> = {}): FakeRoot {
  const root: FakeRoot = {
    state: { ...initialRootState, ...initial },
    screens: [],
    get: () => root.state,
    set: (patch) => {
      root.state = { ...root.state, ...patch };
    },
    openScreen: (screen) => {
      root.screens.push(screen);
      root.state = { ...root.state, screen };
    },
  };
  return root;
}

type Answer = unknown | Error;

// Every command rejects with "unexpected <name>" unless the test gives it an answer; an
// Error answer rejects with its message as a plain text, as the page channel does.
export function fakeCommands(answers: Partial<Record<keyof Commands, Answer | (() => Promise<unknown>)>>) {
  // One fake per wrapper of the real client, so a new wrapper has its fake at once.
  const names = Object.keys(commands) as (keyof Commands)[];
  const api = {} as Record<string, ReturnType<typeof vi.fn>>;
  for (const name of names) {
    api[name] = vi.fn(async () => {
      if (!(name in answers)) throw `unexpected ${name}`;
      const answer = answers[name];
      if (typeof answer === "function") return (answer as () => Promise<unknown>)();
      if (answer instanceof Error) throw answer.message;
      return answer;
    });
  }
  return api as unknown as Commands & Record<keyof Commands, ReturnType<typeof vi.fn>>;
}

// A promise the test settles by hand, for answers that arrive late.
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// A launch-state service whose every answer takes `delayMs` (one value, or one per
// request), under the test's timers: it records when each request arrived and the most
// that were out at once. Answer n reports `currentDownload` n.
export function slowLaunchService(delayMs: number | number[], state: Record<string, unknown> = { stage: "download", totalDownload: 100 }) {
  const started: number[] = [];
  let out = 0;
  let mostOut = 0;
  const answer = () => {
    const seq = started.length;
    started.push(Date.now());
    out += 1;
    mostOut = Math.max(mostOut, out);
    const delay = Array.isArray(delayMs) ? delayMs[seq] : delayMs;
    return new Promise((resolve) =>
      setTimeout(() => {
        out -= 1;
        resolve({ ...state, currentDownload: seq });
      }, delay),
    );
  };
  return { answer, started, mostOut: () => mostOut };
}
