// Launch, poll and stop over a fake root, and the polling loop under fake timers.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { returnToLogin, type RootState } from "../../model/root-state";
import type { Screen } from "../../model/screens";
import { FakeAttention } from "../../tests/fake-attention";
import { deferred, fakeCommands, fakeRoot, slowLaunchService } from "../../tests/fake-root";
import { copyJournal, createLaunchPolling, launchSector, pollLaunchState, terminateLaunch } from "./launch-ops";

describe("launchSector", () => {
  const profiles = [{ id: "p1", title: "Ада", raw: {} }, { id: "p2", title: "", raw: {} }];
  test.each([
    ["the selected profile", "p1", ["s", "p1", "Ада"]],
    ["an empty title as null", "p2", ["s", "p2", null]],
    ["no profile as nulls", "", ["s", null, null]],
  ])("sends %s", async (_case, selectedProfileId, args) => {
    const root = fakeRoot({ selectedServerId: "s", profiles, selectedProfileId, launchState: { stage: "old" }, error: "x" });
    const api = fakeCommands({ launchMinecraft: {} });
    await launchSector(root, api);
    expect(api.launchMinecraft).toHaveBeenCalledWith(...args);
    expect(root.state).toMatchObject({ launchState: null, error: "" });
    expect(root.screens).toEqual(["download"]);
  });

  test("a failure stays on the cockpit with the launch failure", async () => {
    const root = fakeRoot({ screen: "serverDetails", selectedServerId: "s", launchState: { stage: "old" } });
    await launchSector(root, fakeCommands({ launchMinecraft: new Error("rest request failed: x") }));
    expect(root.state).toMatchObject({ error: "Сбой запуска сектора", launchState: { stage: "old" } });
    expect(root.screens).toEqual([]);
  });

  test("does nothing without a selected sector", async () => {
    const api = fakeCommands({});
    await launchSector(fakeRoot({ selectedServer: { id: "s" } as never }), api);
    expect(api.launchMinecraft).not.toHaveBeenCalled();
  });
});

describe("terminateLaunch", () => {
  test.each([
    ["success changes nothing", {}, ""],
    ["failure shows the protocol failure", new Error("down"), "Сбой протокола"],
  ])("%s", async (_case, answer, error) => {
    const root = fakeRoot({ launchState: { canTerminate: true } });
    await terminateLaunch(root, fakeCommands({ terminateLaunch: answer }));
    expect(root.state).toMatchObject({ error, launchState: { canTerminate: true } });
  });
});

describe("copyJournal", () => {
  const lines = ["[INFO] Процесс сектора запущен", "", "line 3"];

  test("writes every line, one per line", async () => {
    const writeText = vi.fn(async () => {});
    await copyJournal(lines, { writeText });
    expect(writeText).toHaveBeenCalledWith("[INFO] Процесс сектора запущен\n\nline 3");
  });

  test.each([
    ["a refused write", { writeText: vi.fn(() => Promise.reject(new DOMException("denied", "NotAllowedError"))) }],
    ["a write that throws at once", { writeText: vi.fn(() => { throw new TypeError("no document focus"); }) }],
    ["no clipboard", undefined],
  ])("%s is ignored", async (_case, clipboard) => {
    await expect(copyJournal(lines, clipboard)).resolves.toBeUndefined();
  });
});

describe("pollLaunchState", () => {
  test.each<[string, Record<string, unknown>, Screen[], string]>([
    ["debug and running opens the journal", { debugEnabled: true, status: "running" }, ["debug"], ""],
    ["debug and finished opens the journal", { debugEnabled: true, status: "finished" }, ["debug"], ""],
    ["debug while launching stays", { debugEnabled: true, status: "launching" }, [], ""],
    ["running without debug stays", { debugEnabled: false, status: "running" }, [], ""],
    ["debug as text does not count", { debugEnabled: "true", status: "running" }, [], ""],
    ["an error status raises its text", { status: "error", error: "java missing" }, [], "java missing"],
    ["an error status without text raises nothing", { status: "error", error: "" }, [], ""],
    ["an error text on another status raises nothing", { status: "running", error: "late" }, [], ""],
  ])("%s", async (_case, answer, screens, error) => {
    const root = fakeRoot({ screen: "download" });
    await pollLaunchState(root, fakeCommands({ getLaunchState: answer }), () => true);
    expect(root.state.launchState).toEqual(answer);
    expect(root.screens).toEqual(screens);
    expect(root.state.error).toBe(error);
  });

  test("answers that change nothing set nothing, and the journal is opened once", async () => {
    const logs = ["Minecraft process started"];
    const wrapped = (added: string[]) => ({ state: { debugEnabled: true, status: "running", logs: added }, logsVersion: "v1", logsAppend: true });
    const answers = [{ state: { debugEnabled: true, status: "running", logs }, logsVersion: "v1" }, wrapped([]), wrapped([]), wrapped(["more"])];
    const api = fakeCommands({ getLaunchState: async () => answers.shift() });
    const root = fakeRoot({ screen: "download" });
    const patches: string[] = [];
    const set = root.set;
    root.set = (patch) => {
      patches.push(Object.keys(patch).join());
      set(patch);
    };
    const log = { current: null };
    for (let i = 0; i < 4; i += 1) await pollLaunchState(root, api, () => true, log);
    expect(patches).toEqual(["launchState", "launchState"]);
    expect(root.screens).toEqual(["debug"]);
    expect(root.state.launchState?.logs).toEqual([...logs, "more"]);
  });

  test("a failed poll leaves the last state", async () => {
    const root = fakeRoot({ screen: "download", launchState: { stage: "hashing" } });
    await pollLaunchState(root, fakeCommands({ getLaunchState: new Error("down") }), () => true);
    expect(root.state).toMatchObject({ launchState: { stage: "hashing" }, error: "" });
  });

  test.each<[string, Screen, boolean]>([
    ["its loop was cancelled", "download", false],
    ["the screen is now the cockpit", "serverDetails", true],
    ["the screen is now the login gate", "login", true],
    ["the screen is now the registry", "profiles", true],
  ])("an answer is dropped when %s", async (_case, screen, live) => {
    const root = fakeRoot({ screen, launchState: { stage: "hashing" } });
    const answer = { debugEnabled: true, status: "error", error: "late", stage: "x" };
    await pollLaunchState(root, fakeCommands({ getLaunchState: answer }), () => live);
    expect(root.state).toMatchObject({ screen, launchState: { stage: "hashing" }, error: "" });
    expect(root.screens).toEqual([]);
  });
});

describe("pollLaunchState with a held log", () => {
  test("names the log it holds, joins what is added, and forgets it when an answer is dropped", async () => {
    const answers = [
      { state: { logs: ["a"] }, logsVersion: "1", logsAppend: false },
      { state: { logs: ["b"] }, logsVersion: "2", logsAppend: true },
      { state: { logs: ["c"] }, logsVersion: "3", logsAppend: true },
      { state: { logs: ["a", "b", "c", "d"] }, logsVersion: "4", logsAppend: false },
    ];
    const api = fakeCommands({ getLaunchState: async () => answers.shift() });
    const root = fakeRoot({ screen: "download" });
    const log = { current: null };
    let live = true;
    const poll = () => pollLaunchState(root, api, () => live, log);
    await poll();
    await poll();
    expect(root.state.launchState).toEqual({ logs: ["a", "b"] });
    live = false;
    await poll();
    live = true;
    await poll();
    expect(api.getLaunchState.mock.calls).toEqual([[null], ["1"], ["2"], ["2"]]);
    expect(root.state.launchState).toEqual({ logs: ["a", "b", "c", "d"] });
    expect(log.current).toEqual({ version: "4", logs: ["a", "b", "c", "d"] });
  });
});

// The loop as the workspace wires it: every screen change is reported to the loop.
function wiredLoop(initial: Partial<RootState>, answer: () => Promise<unknown>) {
  const api = fakeCommands({ getLaunchState: answer });
  const root = fakeRoot(initial);
  const polling = createLaunchPolling((isLive) => pollLaunchState(root, api, isLive));
  const openScreen = root.openScreen;
  root.openScreen = (screen) => {
    openScreen(screen);
    polling.show(screen);
  };
  const polls = () => api.getLaunchState.mock.calls.length;
  return { api, root, polling, polls };
}

describe("polling loop", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test.each<Screen>(["download", "debug"])("starts at once on %s and repeats every 450 ms", async (screen) => {
    const { root, polls } = wiredLoop({}, async () => ({ stage: "hashing" }));
    root.openScreen(screen);
    expect(polls()).toBe(1);
    await vi.advanceTimersByTimeAsync(449);
    expect(polls()).toBe(1);
    await vi.advanceTimersByTimeAsync(1);
    expect(polls()).toBe(2);
    await vi.advanceTimersByTimeAsync(900);
    expect(polls()).toBe(4);
  });

  test.each<[number, number[]]>([
    [100, [0, 450, 900, 1350, 1800, 2250, 2700]],
    [449, [0, 450, 900, 1350, 1800, 2250, 2700]],
    [451, [0, 900, 1800, 2700]],
    [1000, [0, 1350, 2700]],
    [2000, [0, 2250]],
  ])("with answers taking %i ms, polls go out at %j ms: a tick is skipped while one is out", async (delay, expected) => {
    const service = slowLaunchService(delay);
    const { root } = wiredLoop({}, service.answer);
    const start = Date.now();
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(2999);
    expect(service.started.map((at) => at - start)).toEqual(expected);
    expect(service.mostOut()).toBe(1);
  });

  test("a slow answer is never overtaken by a newer one", async () => {
    const service = slowLaunchService([2000, 10, 10, 10, 10, 10]);
    const { root } = wiredLoop({}, service.answer);
    const shown: unknown[] = [];
    const set = root.set;
    root.set = (patch) => {
      set(patch);
      if ("launchState" in patch) shown.push(patch.launchState?.currentDownload);
    };
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(4000);
    expect(shown).toEqual([0, 1, 2, 3, 4]);
  });

  test("a loop started while the last loop's answer is out polls once that answer is in", async () => {
    const slow = deferred();
    const answers = [slow.promise, Promise.resolve({ stage: "download" })];
    let next = 0;
    const { root, polls } = wiredLoop({}, () => answers[next++] ?? new Promise(() => {}));
    root.openScreen("download");
    root.openScreen("serverDetails");
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(1000);
    expect(polls()).toBe(1);
    slow.resolve({ stage: "hashing" });
    await vi.advanceTimersByTimeAsync(0);
    expect(polls()).toBe(2);
    expect(root.state.launchState).toEqual({ stage: "download" });
  });

  test("waits without a timer while the page is hidden, then polls at once and every 450 ms", async () => {
    const page = new FakeAttention();
    const poll = vi.fn(async () => {});
    const polling = createLaunchPolling(poll, page.tracker);
    const start = Date.now();
    const sent = () => poll.mock.invocationCallOrder.length;
    polling.show("download");
    await vi.advanceTimersByTimeAsync(500);
    page.hide();
    await vi.advanceTimersByTimeAsync(5000);
    expect(sent()).toBe(2);
    expect(vi.getTimerCount()).toBe(0);
    page.blur();
    page.show();
    expect(sent()).toBe(3);
    await vi.advanceTimersByTimeAsync(900);
    expect([Date.now() - start, sent()]).toEqual([6400, 5]);
    polling.stop();
  });

  test("a loop that starts while the page is hidden waits for it to be shown", async () => {
    const page = new FakeAttention();
    page.hide();
    const poll = vi.fn(async () => {});
    const polling = createLaunchPolling(poll, page.tracker);
    polling.show("debug");
    await vi.advanceTimersByTimeAsync(2000);
    expect(poll).not.toHaveBeenCalled();
    polling.show("serverDetails");
    page.show();
    await vi.advanceTimersByTimeAsync(2000);
    expect(poll).not.toHaveBeenCalled();
    polling.show("download");
    expect(poll).toHaveBeenCalledTimes(1);
    polling.stop();
  });

  test("a poll that rejects frees the next tick", async () => {
    const poll = vi.fn(() => Promise.reject(new Error("broken")));
    const polling = createLaunchPolling(poll);
    polling.show("download");
    await vi.advanceTimersByTimeAsync(900);
    expect(poll).toHaveBeenCalledTimes(3);
    polling.stop();
  });

  test.each<Screen>(["serverDetails", "login", "profiles"])("leaving for %s stops polling", async (screen) => {
    const { root, polls } = wiredLoop({}, async () => ({}));
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(450);
    root.openScreen(screen);
    await vi.advanceTimersByTimeAsync(4500);
    expect(polls()).toBe(2);
  });

  test("does not start on other screens", async () => {
    const { root, polls } = wiredLoop({}, async () => ({}));
    root.openScreen("serverDetails");
    root.openScreen("serverSettings");
    await vi.advanceTimersByTimeAsync(2000);
    expect(polls()).toBe(0);
  });

  test("showing the same screen again keeps the running loop", async () => {
    const { root, polling, polls } = wiredLoop({}, async () => ({}));
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(300);
    polling.show("download");
    await vi.advanceTimersByTimeAsync(150);
    expect(polls()).toBe(2);
  });

  test("the switch to the journal restarts the loop at once", async () => {
    const answers = [{ debugEnabled: true, status: "launching" }, { debugEnabled: true, status: "running" }];
    let next = 0;
    const { root, polls } = wiredLoop({}, async () => answers[Math.min(next++, 1)]);
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(0);
    expect(root.state.screen).toBe("download");
    await vi.advanceTimersByTimeAsync(450);
    expect(root.state.screen).toBe("debug");
    expect(polls()).toBe(3);
    await vi.advanceTimersByTimeAsync(449);
    expect(polls()).toBe(3);
    await vi.advanceTimersByTimeAsync(1);
    expect(polls()).toBe(4);
  });

  test("a late answer of a left screen is discarded", async () => {
    const slow = deferred();
    const { root } = wiredLoop({ launchState: { stage: "hashing" } }, () => slow.promise);
    root.openScreen("download");
    root.openScreen("serverDetails");
    slow.resolve({ stage: "download", debugEnabled: true, status: "running", error: "boom" });
    await vi.advanceTimersByTimeAsync(0);
    expect(root.state).toMatchObject({ screen: "serverDetails", launchState: { stage: "hashing" }, error: "" });
  });

  // Sign-out changes the screen through the root alone; the loop hears of it only
  // after the render, so the late answer meets a loop that is still live.
  test("a late answer after sign-out neither restores the launch state nor opens the journal", async () => {
    const slow = deferred();
    const { root } = wiredLoop({ launchState: { stage: "hashing" } }, () => slow.promise);
    root.openScreen("download");
    returnToLogin({ port: root, guards: { autoContinuedProfileId: "" } });
    slow.resolve({ stage: "running", debugEnabled: true, status: "running" });
    await vi.advanceTimersByTimeAsync(0);
    expect(root.state).toMatchObject({ screen: "login", launchState: null });
    expect(root.screens).toEqual(["download"]);
  });

  test("a late answer of the previous loop is discarded after a restart", async () => {
    const slow = deferred();
    const answers = [slow.promise, Promise.resolve({ stage: "download" })];
    let next = 0;
    const { root } = wiredLoop({}, () => answers[next++] ?? new Promise(() => {}));
    root.openScreen("download");
    root.openScreen("serverDetails");
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(0);
    slow.resolve({ stage: "hashing" });
    await vi.advanceTimersByTimeAsync(0);
    expect(root.state.launchState).toEqual({ stage: "download" });
  });

  test.each(["finished", "error"])("keeps polling after %s", async (status) => {
    const { root, polls } = wiredLoop({}, async () => ({ status, error: "x", debugEnabled: false }));
    root.openScreen("download");
    await vi.advanceTimersByTimeAsync(4500);
    expect(polls()).toBe(11);
    expect(root.state.screen).toBe("download");
  });

  test("failed polls keep the loop running", async () => {
    const { root, polls } = wiredLoop({ launchState: { stage: "diff" } }, async () => {
      throw "rest request failed: x";
    });
    root.openScreen("debug");
    await vi.advanceTimersByTimeAsync(900);
    expect(polls()).toBe(3);
    expect(root.state.launchState).toEqual({ stage: "diff" });
  });

  test("stop ends the loop", async () => {
    const { root, polling, polls } = wiredLoop({}, async () => ({}));
    root.openScreen("debug");
    polling.stop();
    await vi.advanceTimersByTimeAsync(2000);
    expect(polls()).toBe(1);
  });
});
