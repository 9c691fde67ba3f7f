// One launcher per user session. With a session bus a second start hands over to the first
// (its window comes back: shown and raised) and ends with status 0; without one, the lock
// under the runtime folder makes a second start end with status 0 and no window. Neither
// second start contacts the service.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { existsSync } from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree, runToEnd, until } from "../harness/launcher.mjs";
import { startPeer } from "../harness/peer.mjs";

// X window ids of the shown windows titled like the launcher's (of one process when `pid`
// is given).
function shownWindows(pid = null) {
  const filter = pid === null ? [] : ["--pid", String(pid)];
  try {
    return execFileSync("xdotool", ["search", "--all", "--onlyvisible", ...filter, "--name", "^Тарнвик$"], {
      encoding: "utf8",
      timeout: 10000,
    })
      .trim()
      .split("\n")
      .filter(Boolean);
  } catch (error) {
    if (error.status === 1) return []; // xdotool found none
    throw error;
  }
}

// Starts a second launcher against `peer` and waits for its end: { code, signal, stderr }.
function secondStart(env, peer) {
  return runToEnd({ ...env, LAUNCHER_REST_API_BASE_URL: peer.baseUrl }, {
    whatRuns: () => `(windows: ${shownWindows()})`,
  });
}

describe("a second start", { timeout: 240000 }, () => {
  test("with a session bus hands over to the first: its window is shown again", async () => {
    const peer = await startPeer();
    const unused = await startPeer();
    const home = makeTempDir("instance-bus");
    const env = { XDG_DATA_HOME: path.join(home, "data"), XDG_CACHE_HOME: path.join(home, "cache") };
    const first = await LauncherSession.start({ env: { ...env, LAUNCHER_REST_API_BASE_URL: peer.baseUrl } });
    try {
      assert.ok(process.env.DBUS_SESSION_BUS_ADDRESS, "the runner gives every test file a session bus");
      const [window] = await until(() => shownWindows(first.pid()).length === 1 && shownWindows(first.pid()),
                                   "the first window");
      // What minimising leaves with no window manager to draw an icon: the window unmapped.
      execFileSync("xdotool", ["windowunmap", "--sync", window], { timeout: 10000 });
      assert.deepEqual(shownWindows(), []);

      const second = await secondStart(env, unused);
      assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, second.stderr);
      await until(() => shownWindows().length === 1, "the first window to be shown again");
      assert.deepEqual(shownWindows(), [window], "the first launcher's window, and no other");
      await until(
        () => execFileSync("xdotool", ["getwindowfocus"], { encoding: "utf8" }).trim() === window,
        "the first window to take the focus",
      );
      assert.deepEqual(unused.paths(), [], "the second start contacted no service");
      assert.equal(first.status(), null, "the first launcher runs on");
      assert.equal(await first.script("return document.title"), "Вельдор Тарнвик");
    } finally {
      await first.stop();
      first.cleanup();
      await peer.close();
      await unused.close();
      await removeTree(home);
    }
  });

  test("without a session bus finds the lock in the runtime folder and opens no window", async () => {
    const peer = await startPeer();
    const unused = await startPeer();
    const home = makeTempDir("instance-lock");
    const runtime = makeTempDir("runtime"); // mode 0700, as the session's runtime folder
    const env = {
      // An address where no bus listens: the launcher finds no session bus.
      DBUS_SESSION_BUS_ADDRESS: `unix:path=${path.join(runtime, "no-bus")}`,
      XDG_RUNTIME_DIR: runtime,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
    };
    const first = await LauncherSession.start({ env: { ...env, LAUNCHER_REST_API_BASE_URL: peer.baseUrl } });
    try {
      assert.ok(existsSync(path.join(runtime, "com.tarnwick.Launcher.lock")), "the first holds the lock");
      await until(() => shownWindows(first.pid()).length === 1, "the first window");

      const second = await secondStart(env, unused);
      assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, second.stderr);
      assert.equal(shownWindows().length, 1, "only the first launcher's window");
      assert.deepEqual(unused.paths(), [], "the second start contacted no service");
      assert.equal(first.status(), null, "the first launcher runs on");
    } finally {
      await first.stop();
      first.cleanup();
      await peer.close();
      await unused.close();
      await removeTree(home);
      await removeTree(runtime);
    }
  });
});
