// The Windows launcher's window under Wine, on a 1280 x 800 X screen with a window manager:
// what Win32 and the X server say of it, the window commands, the ways to close it, the end
// of the Windows session, a second start and the fatal stops. The launcher runs with the
// scripted web view (tests/windows/scripted_web_view.cpp): no WebView2 can run here, so the
// page's window commands come on its standard input instead of from a page.
import assert from "node:assert/strict";
import { execFileSync, spawn } from "node:child_process";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import { describe, test } from "node:test";

import { DevService } from "../harness/devservice.mjs";
import { gate, startPeer } from "../harness/peer.mjs";
import { until } from "../harness/wait.mjs";
import { poke, runWindows, windowState, WineLauncher } from "../harness/wine.mjs";

const fromPage = createRequire(path.join(import.meta.dirname, "..", "..", "ui", "package.json"));
const { PNG } = fromPage("pngjs");

// The launcher with the scripted web view, and the executable as shipped.
const SCRIPTED = process.env.TARNWICK_WINDOW_LAUNCHER;
const SHIPPED = process.env.TARNWICK_LAUNCHER_EXE;
if (!SCRIPTED || !SHIPPED) {
  throw new Error("TARNWICK_WINDOW_LAUNCHER and TARNWICK_LAUNCHER_EXE must name the launchers");
}

const USER_EXIT = "POST /api/auth/user-exit";
const SHUTDOWN = "POST /api/runtime/shutdown";

const WS_POPUP = 0x80000000;
const WS_CAPTION = 0x00c00000;
const WS_THICKFRAME = 0x00040000;
const WS_MAXIMIZEBOX = 0x00010000;
const WS_SYSMENU = 0x00080000;
const WS_EX_APPWINDOW = 0x00040000;
const WS_EX_NOREDIRECTIONBITMAP = 0x00200000;
const WS_EX_TOOLWINDOW = 0x00000080;
const WS_EX_LAYERED = 0x00080000;
const WS_EX_TOPMOST = 0x00000008;
const CS_DROPSHADOW = 0x00020000;
const HTCLIENT = 1;

// A window command that changes nothing (no button is held): answered only while the
// launcher's loop still runs, since nothing is carried out once the loop has been told to end.
const STILL_THERE = "window_start_dragging";

const has = (bits, flag) => (bits & flag) >>> 0 === flag >>> 0;

function exitPaths(peer) {
  return peer.paths().filter((p) => p === USER_EXIT || p === SHUTDOWN);
}

// A launcher against `peer`, whose requests wait long enough that only the program's own
// decisions end a request the test holds.
function launcher(peer, exe = SCRIPTED) {
  return WineLauncher.start(exe, {
    LAUNCHER_REST_API_BASE_URL: peer.baseUrl,
    LAUNCHER_REST_API_TIMEOUT_MS: "120000",
  });
}

// A peer whose sign-out waits until the test opens `held`.
function heldSignOut() {
  const held = gate();
  return {
    held,
    peer: startPeer({
      [USER_EXIT]: async () => {
        await held.opened;
        return { body: {} };
      },
    }),
  };
}

function xdotool(...args) {
  return execFileSync("xdotool", args, { encoding: "utf8", timeout: 10000 }).trim();
}

// The X window of the launcher's window.
function xWindow() {
  const [window] = xdotool("search", "--name", "^Тарнвик$").split("\n");
  return window;
}

function xprop(window, property, format = []) {
  return execFileSync("xprop", ["-id", window, ...format, property], { encoding: "utf8", timeout: 10000 });
}

function xGeometry(window) {
  const text = execFileSync("xwininfo", ["-id", window], { encoding: "utf8", timeout: 10000 });
  const field = (name) => Number(new RegExp(`${name}:\\s+(-?\\d+)`).exec(text)[1]);
  return [field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height")];
}

// The window's icons as the window manager and the taskbar get them (_NET_WM_ICON):
// [{ width, height, argb: number[] }].
function xIcons(window) {
  const values = xprop(window, "_NET_WM_ICON", ["-notype", "32c"])
    .replace(/^[^=]*=/, "")
    .split(",")
    .map((value) => Number(value.trim()));
  const icons = [];
  for (let at = 0; at + 2 <= values.length;) {
    const [width, height] = values.slice(at, at + 2);
    icons.push({ width, height, argb: values.slice(at + 2, at + 2 + width * height) });
    at += 2 + width * height;
  }
  return icons;
}

describe("the main window", { timeout: 240000 }, () => {
  test("opens 900 x 600 centred, without frame, sizing edges or shadow, titled, with its icon and a taskbar button", async () => {
    const peer = await startPeer();
    const session = await launcher(peer);
    try {
      const state = await windowState();
      assert.deepEqual(state.workArea, [0, 0, 1280, 800], "the runner's screen");
      assert.deepEqual(
        { title: state.title, frame: state.frame, client: state.client },
        { title: "Тарнвик", frame: [190, 100, 900, 600], client: [900, 600] },
      );
      assert.deepEqual(
        {
          popup: has(state.style, WS_POPUP),
          caption: has(state.style, WS_CAPTION),
          sizingFrame: has(state.style, WS_THICKFRAME),
          maximiseBox: has(state.style, WS_MAXIMIZEBOX),
          systemMenu: has(state.style, WS_SYSMENU),
          taskbarButton: has(state.exStyle, WS_EX_APPWINDOW) && !has(state.exStyle, WS_EX_TOOLWINDOW),
          noRedirectionBitmap: has(state.exStyle, WS_EX_NOREDIRECTIONBITMAP),
          layered: has(state.exStyle, WS_EX_LAYERED),
          topmost: has(state.exStyle, WS_EX_TOPMOST),
          shadow: has(state.classStyle, CS_DROPSHADOW),
        },
        {
          popup: true,
          caption: false,
          sizingFrame: false,
          maximiseBox: false,
          systemMenu: true,
          taskbarButton: true,
          noRedirectionBitmap: true,
          layered: false,
          topmost: false,
          shadow: false,
        },
      );
      assert.deepEqual(
        { visible: state.visible, iconic: state.iconic, zoomed: state.zoomed, foreground: state.foreground },
        { visible: true, iconic: false, zoomed: false, foreground: true },
      );
      // No edge or corner sizes the window: a press anywhere lands in the page.
      assert.deepEqual(JSON.parse(await poke("hit-test")), Array(9).fill(HTCLIENT));

      // What the X server and the window manager were told.
      const window = xWindow();
      assert.deepEqual(xGeometry(window), [190, 100, 900, 600]);
      const motif = xprop(window, "_MOTIF_WM_HINTS", ["-notype"]).replace(/^[^=]*=/, "").split(",").map(Number);
      assert.equal(motif[2], 0, "no decorations");
      assert.equal(motif[1] & (0x02 | 0x10), 0, "no resizing, no maximising");
      assert.match(xprop(window, "WM_NORMAL_HINTS"), /minimum size: 900 by 600[\s\S]*maximum size: 900 by 600/);
      assert.doesNotMatch(xprop(window, "_NET_WM_STATE"), /SKIP_TASKBAR|ABOVE/);
      assert.match(xprop(window, "_NET_WM_NAME"), /"Тарнвик"/);

      // The window's big icon is the icon group's 32-pixel image.
      const drawn = PNG.sync.read(readFileSync(path.join(import.meta.dirname, "..", "..", "icons", "32.png")));
      const big = xIcons(window).find((icon) => icon.width === 32 && icon.height === 32);
      assert.ok(big, "a 32 x 32 icon");
      let differing = 0;
      big.argb.forEach((argb, i) => {
        const [r, g, b, a] = drawn.data.subarray(i * 4, i * 4 + 4);
        const shown = [(argb >>> 16) & 255, (argb >>> 8) & 255, argb & 255, argb >>> 24];
        const far = a === 0 ? Math.abs(shown[3] - a) > 8 : [r, g, b, a].some((v, k) => Math.abs(v - shown[k]) > 8);
        if (far) differing += 1;
      });
      assert.equal(differing, 0, "pixels that differ from icons/32.png");
      assert.deepEqual(peer.paths(), [], "the window alone sends nothing");
    } finally {
      await session.stop();
      await peer.close();
    }
  });

  test("window_minimize minimises it and the window manager hides it", async () => {
    const peer = await startPeer();
    const session = await launcher(peer);
    try {
      assert.equal(await session.command("window_minimize"), "window_minimize ok null");
      await until(async () => (await windowState()).iconic, "the window to be minimised");
      assert.match(xprop(xWindow(), "_NET_WM_STATE"), /_NET_WM_STATE_HIDDEN/);
      assert.match(xprop(xWindow(), "WM_STATE"), /window state: Iconic/);
    } finally {
      await session.stop();
      await peer.close();
    }
  });

  test("window_start_dragging moves it with the pointer while the primary button is held, and does nothing without", async () => {
    const peer = await startPeer();
    const session = await launcher(peer);
    try {
      assert.equal(await session.command("window_start_dragging"), "window_start_dragging ok null");
      assert.deepEqual((await windowState()).frame, [190, 100, 900, 600], "no button, no move");

      xdotool("mousemove", "400", "120");
      xdotool("mousedown", "1");
      await until(async () => (await windowState()).primaryDown, "the press to reach the window");
      session.child.stdin.write("window_start_dragging\n");
      // The system's move loop runs until the button is released: the window follows the
      // pointer meanwhile and the command has not answered yet.
      await until(async () => {
        xdotool("mousemove", "500", "170");
        return xGeometry(xWindow())[0] === 290;
      }, "the window to follow the pointer");
      assert.deepEqual(session.answers("window_start_dragging").length, 1, "still moving: no answer yet");
      xdotool("mouseup", "1");
      await until(() => session.answers("window_start_dragging").length === 2, "the answer after the release");
      assert.equal(session.answers("window_start_dragging")[1], "window_start_dragging ok null");
      assert.deepEqual((await windowState()).frame, [290, 150, 900, 600]);
    } finally {
      xdotool("mouseup", "1");
      await session.stop();
      await peer.close();
    }
  });
});

// Every way of asking the window to close is one close request: the first keeps the window,
// signs out, shuts the service down, then ends with status 0.
describe("closing the window", { timeout: 300000 }, () => {
  const ways = [
    ["the page's window_close", async (session) => assert.equal(await session.command("window_close"), "window_close ok null")],
    ["another program's WM_CLOSE", () => poke("close")],
    ["the system command of Alt+F4 and the taskbar", () => poke("alt-f4")],
    ["Alt+F4 pressed, through the window manager", () => {
      xdotool("windowactivate", "--sync", xWindow());
      xdotool("key", "--clearmodifiers", "alt+F4");
    }],
  ];
  for (const [way, close] of ways) {
    test(`${way}: the window stays while the exit work runs, then the launcher ends with 0`, async () => {
      const { held, peer: starting } = heldSignOut();
      const peer = await starting;
      const session = await launcher(peer);
      try {
        await close(session);
        await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
        const state = await windowState();
        assert.deepEqual({ visible: state?.visible, iconic: state?.iconic }, { visible: true, iconic: false },
          "the first close is vetoed");
        assert.equal(await session.command(STILL_THERE), `${STILL_THERE} ok null`, "the loop runs on");
        assert.deepEqual(exitPaths(peer), [USER_EXIT], "the shutdown waits for the sign-out");
        held.open();
        assert.equal(await session.exited(), 0);
        assert.deepEqual(exitPaths(peer), [USER_EXIT, SHUTDOWN]);
        const shutdown = peer.requests.find((r) => `${r.method} ${r.path}` === SHUTDOWN);
        assert.deepEqual({ body: shutdown.body, type: shutdown.contentType }, { body: "", type: null });
        assert.ok(session.lines.includes("closed"), "the web view was closed before the end");
      } finally {
        held.open();
        await session.stop();
        await peer.close();
      }
    });
  }

  test("a second close during the exit work ends the launcher at once with status 0", async () => {
    const { held, peer: starting } = heldSignOut();
    const peer = await starting;
    const session = await launcher(peer);
    try {
      await session.command("window_close");
      await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
      assert.equal(session.status(), null, "the first close is vetoed");
      await poke("close");
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [USER_EXIT], "the abandoned exit work sends nothing more");
    } finally {
      held.open();
      await session.stop();
      await peer.close();
    }
  });

  test("the development service sees the sign-out, then the shutdown, and the launcher ends with 0", async () => {
    const stateDir = mkdtempSync(path.join(os.tmpdir(), "tarnwick-wine-service-"));
    const service = await DevService.start({ stateDir, timeScale: 1 });
    const session = await launcher(service);
    try {
      assert.equal(await session.command("window_close"), "window_close ok null");
      assert.equal(await session.exited(), 0);
      assert.deepEqual(await service.ended(), { code: 0, signal: null }, "the service shut down when asked");
      assert.deepEqual(
        service.requestLines().map((line) => line.split(" ").slice(0, 2).join(" ")),
        [USER_EXIT, SHUTDOWN],
      );
    } finally {
      await session.stop();
      await service.stop();
      rmSync(stateDir, { recursive: true, force: true });
    }
  });
});

describe("the end of the Windows session", { timeout: 240000 }, () => {
  test("runs the exit work and holds the end of the session until it is done", async () => {
    const { held, peer: starting } = heldSignOut();
    const peer = await starting;
    const session = await launcher(peer);
    const ending = spawn("wineboot", ["--end-session"], { stdio: "ignore" });
    const ended = new Promise((resolve) => ending.once("exit", (code) => resolve(code)));
    try {
      await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
      assert.equal(ending.exitCode, null, "the end of the session waits for the launcher");
      assert.equal((await windowState())?.visible, true);
      assert.equal(await session.command(STILL_THERE), `${STILL_THERE} ok null`, "the loop runs on");
      held.open();
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [USER_EXIT, SHUTDOWN]);
      assert.equal(await ended, 0, "the session then ends");
    } finally {
      held.open();
      ending.kill();
      await session.stop();
      await peer.close();
    }
  });

  test("neither the question whether it may end nor an end called off starts the exit work", async () => {
    const { held, peer: starting } = heldSignOut();
    const peer = await starting;
    const session = await launcher(peer);
    try {
      assert.equal(await poke("query-end-session"), "may end");
      await poke("end-session-cancelled");
      // Had either started the exit work, this close would be the second and end the
      // launcher at once without the shutdown.
      await poke("close");
      await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
      assert.equal(await session.command(STILL_THERE), `${STILL_THERE} ok null`,
        "this close is the first: vetoed, and the loop runs on");
      held.open();
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [USER_EXIT, SHUTDOWN], "one exit work, from the close");
    } finally {
      held.open();
      await session.stop();
      await peer.close();
    }
  });
});

describe("a second start", { timeout: 240000 }, () => {
  test("brings the first launcher's window back to the front and ends with 0 without contacting the service", async () => {
    const peer = await startPeer();
    const unused = await startPeer();
    const first = await launcher(peer);
    try {
      await first.command("window_minimize");
      await until(async () => (await windowState()).iconic, "the first window to be minimised");

      const second = await runWindows(SHIPPED, [], {
        env: { LAUNCHER_REST_API_BASE_URL: unused.baseUrl },
      });
      assert.equal(second.code, 0, second.stderr);
      const state = await until(async () => {
        const now = await windowState();
        return !now.iconic && now.foreground && now;
      }, "the first window to be restored and in front");
      assert.deepEqual(state.frame, [190, 100, 900, 600]);
      assert.equal(xdotool("search", "--onlyvisible", "--name", "^Тарнвик$").split("\n").length, 1,
        "the first launcher's window, and no other");
      assert.equal(first.status(), null, "the first launcher runs on");
      assert.deepEqual(unused.paths(), [], "the second start contacted no service");
    } finally {
      await first.stop();
      await peer.close();
      await unused.close();
    }
  });
});

// A fatal stop writes its message to standard error and ends with status 3, without the exit
// work when the window never ran. (Wine's C runtime shows no report window for an abort
// either, so these cases cannot tell the two apart.)
describe("fatal stops", { timeout: 240000 }, () => {
  test("without a display the window cannot be made: the set-up failure, status 3, no exit work", async () => {
    const peer = await startPeer();
    try {
      const env = { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, DISPLAY: "" };
      const run = await runWindows(SHIPPED, [], { env });
      assert.equal(run.code, 3);
      assert.match(run.stderr, /^Failed to setup app: cannot create the window\b.*$/m);
      assert.deepEqual(peer.paths(), []);
    } finally {
      await peer.close();
    }
  });

  const stops = [
    ["the web view cannot be set up", "setup_failed no WebView2 runtime", "no WebView2 runtime", []],
    ["the page's browser process keeps failing", "fatal_stop the browser process keeps failing",
      "the browser process keeps failing", [USER_EXIT, SHUTDOWN]],
  ];
  for (const [what, report, why, exitWork] of stops) {
    test(`${what}: the message on standard error, then status 3`, async () => {
      const peer = await startPeer();
      const session = await launcher(peer);
      try {
        session.child.stdin.write(`${report}\n`);
        assert.equal(await session.exited(), 3);
        assert.match(session.stderr, new RegExp(`^Failed to setup app: ${why}$`, "m"));
        assert.deepEqual(exitPaths(peer), exitWork);
      } finally {
        await session.stop();
        await peer.close();
      }
    });
  }
});
