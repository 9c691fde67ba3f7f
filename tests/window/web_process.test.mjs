// A page whose web process keeps dying must not leave a frameless window that nothing can
// close: the launcher reloads the page three times, then runs its exit work and stops with
// the reason. The web process runs the launcher's extension, which returns its free heap
// pages to the system, and measures its own memory as seldom as the launcher asks WebKit.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { LAUNCHER, makeTempDir, removeTree, sleep, until } from "../harness/launcher.mjs";
import { gate, startPeer } from "../harness/peer.mjs";
import { descendantsOf } from "../harness/process_tree.mjs";

const USER_EXIT = "POST /api/auth/user-exit";
const SHUTDOWN = "POST /api/runtime/shutdown";

// The page's web processes under the launcher.
function webProcessesUnder(root) {
  return descendantsOf(root)
    .filter(({ program }) => program === "WebKitWebProcess")
    .map(({ pid }) => pid);
}

// A launcher on `peer` with a data folder under `home`; what it writes to standard error
// gathers in `output.stderr`.
function startLauncher(home, peer, env = {}) {
  const child = spawn(LAUNCHER, [], {
    env: {
      ...process.env,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      LAUNCHER_REST_API_BASE_URL: peer.baseUrl,
      ...env,
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  const output = { stderr: "" };
  child.stderr.on("data", (chunk) => (output.stderr += chunk));
  return { child, output };
}

test("a web process that keeps dying runs the exit work, then ends with the setup failure", async () => {
  const home = makeTempDir("web-process");
  // The shutdown is held until the test has seen the launcher wait for it.
  const shutdown = gate();
  const peer = await startPeer({
    [SHUTDOWN]: async () => {
      await shutdown.opened;
      return { body: {} };
    },
  });
  const { child: launcher, output } = startLauncher(home, peer, { LAUNCHER_REST_API_TIMEOUT_MS: "120000" });
  let ended = null;
  launcher.on("exit", (code, signal) => (ended = { code, signal }));
  const exitPaths = () => peer.paths().filter((p) => p === USER_EXIT || p === SHUTDOWN);

  // A process is killed only once it has run for a while: one that dies while WebKit still
  // reads its pid through the sandbox's socket makes WebKit itself stop the program.
  const firstSeen = new Map();
  const killed = new Set();
  const deadline = Date.now() + 90000;
  try {
    while (!ended && !exitPaths().includes(SHUTDOWN) && Date.now() < deadline) {
      for (const pid of webProcessesUnder(launcher.pid)) {
        if (killed.has(pid)) continue;
        if (!firstSeen.has(pid)) firstSeen.set(pid, Date.now());
        if (Date.now() - firstSeen.get(pid) < 3000) continue;
        killed.add(pid);
        process.kill(pid, "SIGKILL");
      }
      await sleep(100);
    }
    // The first process and its three replacements.
    assert.ok(killed.size >= 4, `only ${killed.size} web processes were killed; ended ${JSON.stringify(ended)}; ${exitPaths()}; ${output.stderr}`);
    assert.deepEqual(exitPaths(), [USER_EXIT, SHUTDOWN], `${killed.size} killed; ${output.stderr}`);
    // While the shutdown is unanswered the launcher waits, and has said nothing yet.
    await sleep(500);
    assert.equal(ended, null, output.stderr);
    assert.doesNotMatch(output.stderr, /Failed to setup app/);

    shutdown.open();
    await until(() => ended, "the launcher to end", 30000);
    assert.equal(ended.signal, "SIGABRT", output.stderr);
    assert.match(output.stderr, /Failed to setup app: the page's web process keeps crashing\n/);
  } finally {
    shutdown.open();
    if (!ended) launcher.kill("SIGKILL");
    await peer.close();
    await removeTree(home);
  }
});

// Names of the threads of a process.
function threadNames(pid) {
  try {
    return readdirSync(`/proc/${pid}/task`).map((task) => {
      try {
        return readFileSync(`/proc/${pid}/task/${task}/comm`, "utf8").trim();
      } catch {
        return "";
      }
    });
  } catch {
    return [];
  }
}

test("the page's web process loads the launcher's extension, whose thread returns free heap pages", async () => {
  const home = makeTempDir("web-extension");
  const peer = await startPeer({});
  const { child: launcher, output } = startLauncher(home, peer);
  try {
    const webProcess = await until(
      () => webProcessesUnder(launcher.pid).find((pid) => threadNames(pid).includes("tarnwick-trim")),
      "a web process with the trimming thread",
      60000,
    );
    const maps = readFileSync(`/proc/${webProcess}/maps`, "utf8");
    assert.match(maps, /\/tarnwick-launcher\/web-extensions\/tarnwick-web-memory\.so\n/, output.stderr);
    // Only the web process runs it: the launcher's own process has no such thread.
    assert.ok(!threadNames(launcher.pid).includes("tarnwick-trim"));
  } finally {
    launcher.kill("SIGKILL");
    await peer.close();
    await removeTree(home);
  }
});

// How long a process has run, in seconds, from its start time in /proc/<pid>/stat (clock
// ticks after boot, 100 a second on Linux) and the time since boot.
function ageOf(pid) {
  const stat = readFileSync(`/proc/${pid}/stat`, "utf8");
  const startTicks = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[19]);
  const uptime = Number(readFileSync("/proc/uptime", "utf8").split(" ")[0]);
  return uptime - startTicks / 100;
}

// The bytes a process has read through read() and its kin so far (/proc/<pid>/io).
function bytesRead(pid) {
  return Number(/^rchar: (\d+)$/m.exec(readFileSync(`/proc/${pid}/io`, "utf8"))[1]);
}

// A web process measures its memory by reading the whole of /proc/self/smaps, at the
// interval of the web context's memory-pressure settings; WebKit's own is 30 s, a poll
// whose bursts were most of what a settled screen cost. The launcher asks for 300 s, so a
// web process that has run for 45 s has not read its smaps yet; with WebKit's interval it
// would have read them once, about 30 s after it started.
test("the page's web process reads its memory no sooner than the launcher's 300 s poll", { timeout: 120000 }, async () => {
  const home = makeTempDir("web-memory-poll");
  const peer = await startPeer({});
  const { child: launcher, output } = startLauncher(home, peer);
  try {
    const [webProcess] = await until(() => webProcessesUnder(launcher.pid).length > 0 && webProcessesUnder(launcher.pid),
                                     "the page's web process", 60000);
    // Past the page's start, before the 30 s mark.
    await until(() => ageOf(webProcess) >= 10, "the web process to run for 10 s", 30000);
    const before = bytesRead(webProcess);
    const startedAt = ageOf(webProcess);
    assert.ok(startedAt < 25, `the first reading came late, at ${startedAt} s`);
    await until(() => ageOf(webProcess) >= 45, "the web process to run for 45 s", 60000);
    const read = bytesRead(webProcess) - before;
    const smaps = readFileSync(`/proc/${webProcess}/smaps`, "utf8").length;
    assert.ok(smaps > 100000, `the web process's smaps hold ${smaps} bytes`);
    assert.ok(read < smaps / 2,
              `from ${startedAt.toFixed(1)} s to 45 s the web process read ${read} bytes, its smaps hold ${smaps}; ${output.stderr}`);
    assert.deepEqual(webProcessesUnder(launcher.pid), [webProcess], "the same web process ran all along");
  } finally {
    launcher.kill("SIGKILL");
    await peer.close();
    await removeTree(home);
  }
});
