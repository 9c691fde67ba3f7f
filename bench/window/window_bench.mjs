// The launcher's window held against the baseline window, run alternately on one display,
// after one start of each that is not counted (--warmups):
//  - start: from spawning the process to the service receiving the first request the page
//    causes (the launcher's login_get_methods, sent at boot right after login_init, just
//    before the gate opens; the baseline's one call after its first paint), in ms, with the
//    95 % range of the ratio of medians that the starts allow (a bootstrap);
//  - on screen, from screenshots of the display taken from outside (--framebuffer, the XWD
//    file of an Xvfb started with -fbdir): the first frame the window draws anything, and
//    for the launcher the moment its window first looks like the settled gate (title bar
//    and sign-in form drawn, no preloader over them), in ms from spawning;
//  - memory 20 s after spawning (--memory-at-ms), idle: PSS and private bytes of the
//    process and every process it started (WebKit's web and network processes);
//  - frames per second at the idle gate and while the theme overlay plays
//    (requestAnimationFrame through WebKitWebDriver);
//  - bridge round trip from page script: login_init 1000 times in a row (launcher through
//    WebKitWebDriver; baseline through its own page), p50 and p99 of means over batches
//    of 10 calls (the page's clock has 1 ms steps);
//  - a flag command (login_set_remember) from page script while 256 requests hang;
//  - one launch-state poll with 100 / 10 000 / 100 000 log lines as the page receives it,
//    against JSON.parse of the same text in the same page: the page's polls (it names the
//    log it holds, and the log has grown by 20 lines) and a poll of the whole log (what a
//    page that holds nothing gets); and the same for the baseline
//    handing the 100 000-line text straight from its message handler (WebKit's own cost).
// Needs an X display (scripts/bench runs it under xvfb-run).
//   node window_bench.mjs --launcher PATH --baseline PATH [--driven-launcher PATH]
//                         [--runs 5] [--warmups 1] [--rounds 1000] [--out results.json]
//                         [--framebuffer FILE] [--memory-at-ms 20000] [--shots DIR]
//                         [--starts-only]   (start, screen and memory only)
// --launcher is timed and weighed (a shipped build, without WebDriver support);
// --driven-launcher (default: the same) must be an automation build: it gives the figures
// taken from page script through WebKitWebDriver.
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { parseArgs } from "node:util";

import { launchStateText } from "../../ui/bench/launch-state-text.mjs";
import { frameRate } from "./frame_rate.mjs";
import { drawnShare, Framebuffer, likeness, png } from "../../tests/harness/framebuffer.mjs";
import { descendantsOf, treeMemory } from "../../tests/harness/process_tree.mjs";
import { sleep } from "../../tests/harness/wait.mjs";
import { median, percentile, ratioRange95, round } from "./stats.mjs";

const { values: options } = parseArgs({
  options: {
    launcher: { type: "string" },
    "driven-launcher": { type: "string" },
    baseline: { type: "string" },
    runs: { type: "string", default: "5" },
    warmups: { type: "string", default: "1" },
    rounds: { type: "string", default: "1000" },
    "memory-at-ms": { type: "string", default: "20000" },
    framebuffer: { type: "string" },
    shots: { type: "string" },
    "starts-only": { type: "boolean", default: false },
    out: { type: "string" },
  },
});
if (!options.launcher || !options.baseline) {
  throw new Error("--launcher and --baseline name the two programs");
}
const RUNS = Number(options.runs);
const WARMUPS = Number(options.warmups);
const ROUNDS = Number(options.rounds);
const MEMORY_AT_MS = Number(options["memory-at-ms"]);
const LOG_SIZES = [100, 10000, 100000];
const HANGING = 256;
// WebKit gives page script a clock of 1 ms steps, so calls are timed in batches of this
// many and each batch's mean counts as one sample.
const BATCH = 10;

const nowNs = () => process.hrtime.bigint();

// --- the loopback service -------------------------------------------------------------

const METHODS = JSON.stringify([
  { name: "password", displayName: "Пароль", visible: true, features: [], details: null },
]);

class Peer {
  constructor() {
    this.waiters = [];
    this.held = [];
    this.launchState = "{}";
    this.server = http.createServer((request, response) => this.#handle(request, response));
    this.server.keepAliveTimeout = 60000;
  }

  async listen() {
    await new Promise((resolve) => this.server.listen(0, "127.0.0.1", () => resolve(null)));
    this.base = `http://127.0.0.1:${(/** @type {import("node:net").AddressInfo} */ (this.server.address())).port}`;
  }

  // Resolves with the arrival time (ns) of the next request to `route`.
  next(route) {
    return new Promise((resolve) => this.waiters.push({ route, resolve }));
  }

  releaseHeld() {
    for (const response of this.held.splice(0)) this.#json(response, "[]");
  }

  #handle(request, response) {
    const at = nowNs();
    const route = request.url;
    this.waiters = this.waiters.filter((waiter) => {
      if (waiter.route !== route) return true;
      waiter.resolve(at);
      return false;
    });
    request.resume();
    if (route === "/api/auth/methods") return this.#json(response, METHODS);
    if (route === "/api/runtime/launch/state") return this.#json(response, this.launchState);
    if (route === "/api/servers") {
      this.held.push(response);
      return undefined;
    }
    return this.#json(response, "{}");
  }

  // Bodies go out with their length (not chunked); a Buffer is sent as it is, so a long
  // launch state costs the peer no encoding per poll.
  #json(response, body) {
    response.writeHead(200, { "content-type": "application/json", "content-length": Buffer.byteLength(body) });
    response.end(body);
  }

  close() {
    this.releaseHeld();
    this.server.closeAllConnections();
    return new Promise((resolve) => this.server.close(resolve));
  }
}

// --- one process start ----------------------------------------------------------------

function freshHome() {
  const home = mkdtempSync(path.join(os.tmpdir(), "tarnwick-bench-"));
  return {
    home,
    env: { XDG_DATA_HOME: path.join(home, "data"), XDG_CACHE_HOME: path.join(home, "cache") },
  };
}

async function stopTree(child) {
  const pids = descendantsOf(child.pid).map((p) => p.pid);
  for (const pid of pids.reverse()) {
    try {
      process.kill(pid, "SIGKILL");
    } catch {}
  }
  if (child.exitCode === null && child.signalCode === null) {
    await new Promise((resolve) => child.once("exit", resolve));
  }
  // Let the web processes go before the next start.
  for (let i = 0; i < 50 && pids.some((pid) => alive(pid)); i += 1) await sleep(100);
}

function alive(pid) {
  try {
    process.kill(pid, 0);
    return true;
  } catch {
    return false;
  }
}

// Both windows are 900 x 600 and centred.
const WINDOW = { width: 900, height: 600 };
// Screenshots are taken on a grid of every SHOT_STEP-th pixel, about every SHOT_EVERY_MS.
const SHOT_STEP = 3;
const SHOT_EVERY_MS = 25;
// A shot counts as the settled gate when this share of its grid matches the last shot of
// the run (taken after MEMORY_AT_MS, idle), in this many shots in a row.
const SETTLED_LIKENESS = 0.97;
const SETTLED_SHOTS = 3;

function windowArea(framebuffer) {
  return {
    x: Math.floor((framebuffer.width - WINDOW.width) / 2),
    y: Math.floor((framebuffer.height - WINDOW.height) / 2),
    ...WINDOW,
  };
}

// Samples the window's area from the framebuffer until stop() is called.
function watchScreen(framebuffer, started) {
  const shots = [];
  let running = true;
  const area = windowArea(framebuffer);
  const loop = (async () => {
    while (running) {
      const at = Number(nowNs() - started) / 1e6;
      shots.push({ at, shot: framebuffer.grab(area, SHOT_STEP) });
      await sleep(SHOT_EVERY_MS);
    }
  })();
  return {
    shots,
    async stop() {
      running = false;
      await loop;
    },
  };
}

// { firstDrawnMs, settledMs } from the shots of one start: the first shot with anything
// drawn in the window, and the first of SETTLED_SHOTS in a row like the last shot.
function screenTimes(shots, reference) {
  const firstDrawn = shots.find(({ shot }) => drawnShare(shot, 1) > 0.002);
  let settledMs = null;
  let run = 0;
  for (const { at, shot } of shots) {
    if (likeness(shot, reference, undefined, 1) >= SETTLED_LIKENESS) {
      run += 1;
      if (run === 1) settledMs = at;
      if (run === SETTLED_SHOTS) break;
    } else {
      run = 0;
      settledMs = null;
    }
  }
  return { firstDrawnMs: firstDrawn ? round(firstDrawn.at) : null, settledMs: settledMs === null ? null : round(settledMs) };
}

async function startOnce(kind, peer, index) {
  const { home, env } = freshHome();
  const gateRoute = kind === "launcher" ? "/api/auth/methods" : "/baseline/first";
  const arrived = peer.next(gateRoute);
  const framebuffer = options.framebuffer ? new Framebuffer(options.framebuffer) : null;
  const started = nowNs();
  const screen = framebuffer ? watchScreen(framebuffer, started) : null;
  const child = spawn(kind === "launcher" ? options.launcher : options.baseline, [], {
    stdio: ["ignore", "ignore", "ignore"],
    env: {
      ...process.env,
      ...env,
      LAUNCHER_REST_API_BASE_URL: `${peer.base}/api`,
      BASELINE_PEER_URL: `${peer.base}/baseline/first`,
    },
  });
  try {
    const at = await Promise.race([
      arrived,
      sleep(60000).then(() => {
        throw new Error(`${kind}: no first request within 60 s`);
      }),
    ]);
    const startMs = Number(at - started) / 1e6;
    // Screenshots until the memory figure, which is taken idle, without them.
    const shotsUntil = Math.min(MEMORY_AT_MS - 3000, 15000);
    await sleep(Math.max(0, shotsUntil - Number(nowNs() - started) / 1e6));
    await screen?.stop();
    await sleep(Math.max(0, MEMORY_AT_MS - Number(nowNs() - started) / 1e6));
    const memory = treeMemory(child.pid);
    let onScreen = { firstDrawnMs: /** @type {number | null} */ (null), settledMs: /** @type {number | null} */ (null) };
    if (framebuffer) {
      const reference = framebuffer.grab(windowArea(framebuffer), SHOT_STEP);
      onScreen = screenTimes(screen.shots, reference);
      if (options.shots) {
        const first = screen.shots.find(({ shot }) => drawnShare(shot, 1) > 0.002);
        const settled = screen.shots.find(({ at }) => at === onScreen.settledMs);
        const name = (what) => path.join(options.shots, `${kind}-${index + 1}-${what}.png`);
        if (first) writeFileSync(name(`first-${Math.round(first.at)}ms`), png(first.shot));
        if (settled) writeFileSync(name(`settled-${Math.round(settled.at)}ms`), png(settled.shot));
        writeFileSync(name("last"), png(reference));
      }
    }
    return { startMs, ...onScreen, ...memory };
  } finally {
    await screen?.stop();
    framebuffer?.close();
    await stopTree(child);
    rmSync(home, { recursive: true, force: true });
  }
}

// --- page-side figures of the launcher, through WebKitWebDriver --------------------------

async function launcherPageFigures(peer) {
  process.env.TARNWICK_LAUNCHER = options["driven-launcher"] ?? options.launcher;
  const { LauncherSession, until } = await import("../../tests/harness/launcher.mjs");
  const { home, env } = freshHome();
  const session = await LauncherSession.start({
    env: { ...env, LAUNCHER_REST_API_BASE_URL: `${peer.base}/api` },
  });
  try {
    // Long logs on a loaded machine take longer than the session's default script time.
    await session.command("POST", "/timeouts", { script: 300000 });
    await until(
      () => session.script("return typeof window.__VANTR_INTERNALS__ === 'object'"),
      "the bridge",
    );
    // Frames at the idle gate (the preloader gone), then while the theme overlay plays
    // (the same badge, glow and animated picture as the preloader's) and back.
    await until(
      () => session.script("return !!document.querySelector('form.login-gate__form') && !document.querySelector('.preloader')"),
      "the gate",
      60000,
    );
    await sleep(3000);
    const frames = { idleGate: await frameRate(session, 3000) };
    frames.themeOverlay = await frameRate(session, 2500, () =>
      session.script("window.toggleTheme(); return true;"),
    );
    await sleep(1500);
    await session.script("window.toggleTheme(); return true;");
    await sleep(2500);
    const roundTrip = await session.command("POST", "/execute/async", {
      script: `const [rounds, done] = arguments;
        const BATCH = ${BATCH};
        (async () => {
          const invoke = window.__VANTR_INTERNALS__.invoke;
          for (let i = 0; i < 20; i++) await invoke("login_init", {});
          const times = [];
          for (let i = 0; i < rounds; i += BATCH) {
            const start = performance.now();
            for (let j = 0; j < BATCH; j++) await invoke("login_init", {});
            times.push((performance.now() - start) / BATCH);
          }
          return times;
        })().then(done, (e) => done({ error: String(e) }));`,
      args: [ROUNDS],
    });

    // The flag command while HANGING requests wait on the service.
    await session.script(
      `for (let i = 0; i < arguments[0]; i++)
         window.__VANTR_INTERNALS__.invoke("login_fetch_servers", {}).catch(() => {});
       return true;`,
      [HANGING],
    );
    await until(() => peer.held.length >= HANGING, `${HANGING} held requests`, 30000);
    const flagWhileHanging = await session.command("POST", "/execute/async", {
      script: `const [rounds, done] = arguments;
        const BATCH = ${BATCH};
        (async () => {
          const invoke = window.__VANTR_INTERNALS__.invoke;
          const times = [];
          for (let i = 0; i < rounds; i += BATCH) {
            const start = performance.now();
            for (let j = 0; j < BATCH; j++) {
              await invoke("login_set_remember", { payload: { remember: j % 2 === 0 } });
            }
            times.push((performance.now() - start) / BATCH);
          }
          return times;
        })().then(done, (e) => done({ error: String(e) }));`,
      args: [ROUNDS],
    });
    peer.releaseHeld();

    // Each size twice, as the page polls: the whole log (the first poll of a page, which
    // holds nothing yet), then polls that name the log the page holds while the service's
    // log grows by GROWTH lines between polls (a busy launch logs about that many in
    // 450 ms), joined as the page joins them. Each poll is held against JSON.parse of the
    // whole state it stands for.
    const GROWTH = 20;
    const launchState = [];
    for (const lines of LOG_SIZES) {
      const polls = lines >= 100000 ? 7 : 15;
      const figures = { whole: [], poll: [], parse: [], bytes: 0 };
      // One poll per driver request: a request to the driver must end within 20 s.
      for (let i = 0; i <= polls * 2; i += 1) {
        const whole = i % 2 === 0;
        peer.launchState = Buffer.from(launchStateText(lines + (whole ? 0 : GROWTH)));
        const one = await session.command("POST", "/execute/async", {
          script: `const [whole, done] = arguments;
            (async () => {
              const held = whole ? null : window.__benchHeldLog;
              const start = performance.now();
              const answer = await window.__VANTR_INTERNALS__.invoke("login_get_launch_state",
                { payload: { logsHeld: held ? held.version : "" } });
              const logs = answer.logsAppend ? held.logs.concat(answer.state.logs) : answer.state.logs;
              const state = { ...answer.state, logs };
              const poll = performance.now() - start;
              window.__benchHeldLog = { version: answer.logsVersion, logs };
              const text = JSON.stringify(state);
              const parseStart = performance.now();
              JSON.parse(text);
              return { poll, parse: performance.now() - parseStart, bytes: text.length,
                       lines: logs.length, appended: answer.logsAppend };
            })().then(done, (e) => done({ error: String(e) }));`,
          args: [whole],
        });
        if (one.error) throw new Error(`launch-state poll failed: ${one.error}`);
        if (one.appended === whole || one.lines !== lines + (whole ? 0 : GROWTH)) {
          throw new Error(`launch-state poll joined wrongly: ${JSON.stringify(one)}`);
        }
        if (i === 0) continue; // the first whole poll: nothing held before it, warms up
        (whole ? figures.whole : figures.poll).push(one.poll);
        if (!whole) figures.parse.push(one.parse);
        figures.bytes = one.bytes;
      }
      launchState.push({
        lines,
        chars: figures.bytes,
        pollMs: round(median(figures.poll), 3),
        wholePollMs: round(median(figures.whole), 3),
        parseMs: round(median(figures.parse), 3),
        ratio: round(median(figures.poll) / median(figures.parse), 2),
        wholeRatio: round(median(figures.whole) / median(figures.parse), 2),
      });
    }
    return {
      frames,
      roundTrip: summary(roundTrip),
      flagWhileHanging: summary(flagWhileHanging),
      launchState,
    };
  } finally {
    peer.releaseHeld();
    await session.stop();
    session.cleanup();
    rmSync(home, { recursive: true, force: true });
  }
}

function summary(times) {
  if (!Array.isArray(times)) throw new Error(`page script failed: ${JSON.stringify(times)}`);
  return {
    calls: times.length * BATCH,
    batch: BATCH,
    p50Ms: round(percentile(times, 0.5), 3),
    p99Ms: round(percentile(times, 0.99), 3),
    maxMs: round(Math.max(...times), 3),
  };
}

// The baseline's round trips, and the least it costs WebKit to hand the launch state of
// the longest log to page script (the native side answers with the text at once).
async function baselineRoundTrip() {
  const { home, env } = freshHome();
  const replyFile = path.join(home, "launch-state.json");
  writeFileSync(replyFile, launchStateText(LOG_SIZES.at(-1)));
  const child = spawn(options.baseline, [], {
    stdio: ["ignore", "pipe", "ignore"],
    env: {
      ...process.env,
      ...env,
      BASELINE_ROUNDS: String(ROUNDS),
      BASELINE_BATCH: String(BATCH),
      BASELINE_PEER_URL: "",
      BASELINE_REPLY_FILE: replyFile,
    },
  });
  let output = "";
  child.stdout.on("data", (chunk) => {
    output += chunk;
  });
  try {
    await Promise.race([
      new Promise((resolve) => child.once("exit", resolve)),
      sleep(120000).then(() => {
        throw new Error("baseline round trips did not finish");
      }),
    ]);
    const times = JSON.parse(output.trim().split("\n").pop());
    return {
      roundTrip: summary(times.rounds),
      longAnswer: {
        lines: LOG_SIZES.at(-1),
        pollMs: round(median(times.file), 3),
        parseMs: round(median(times.parse), 3),
        ratio: round(median(times.file) / median(times.parse), 2),
        // The same text as the body of a fetch() of a custom scheme.
        fetchTextMs: round(median(times.fetchText), 3),
        fetchParseMs: round(median(times.fetchParse), 3),
        fetchJsonMs: round(median(times.fetchJson), 3),
        fetchJsonRatio: round(median(times.fetchJson) / median(times.parse), 2),
      },
    };
  } finally {
    await stopTree(child);
    rmSync(home, { recursive: true, force: true });
  }
}

// --- main -----------------------------------------------------------------------------

function ratioSummary(launcherRuns, baselineRuns, key) {
  const l = median(launcherRuns.map((r) => r[key]));
  const b = median(baselineRuns.map((r) => r[key]));
  return { launcher: round(l), baseline: round(b), ratio: round(l / b, 3), difference: round(l - b) };
}

const peer = new Peer();
await peer.listen();
try {
  // Starts not counted: the first start after a build reads the new executable (and, for
  // whichever program goes first, WebKit's libraries) from disk, and was the slowest of
  // every run; each program gets its own.
  for (let i = 0; i < WARMUPS; i += 1) {
    for (const kind of ["launcher", "baseline"]) {
      const run = await startOnce(kind, peer, -1 - i);
      process.stderr.write(`${kind} warm-up start ${i + 1}: ${round(run.startMs)} ms (not counted)\n`);
    }
  }
  const runs = { launcher: [], baseline: [] };
  for (let i = 0; i < RUNS; i += 1) {
    // Alternate which program goes first, so a drift in load hits both alike.
    const order = i % 2 === 0 ? ["launcher", "baseline"] : ["baseline", "launcher"];
    for (const kind of order) {
      const run = await startOnce(kind, peer, i);
      runs[kind].push(run);
      process.stderr.write(
        `${kind} run ${i + 1}: start ${round(run.startMs)} ms, drawn ${run.firstDrawnMs} ms, settled ${run.settledMs} ms, ` +
          `PSS ${round(run.pssMb)} MB, private ${round(run.privateMb)} MB, load ${os.loadavg()[0].toFixed(1)}\n`,
      );
    }
  }
  const result = {
    runs: RUNS,
    memoryAtMs: MEMORY_AT_MS,
    start: {
      ...ratioSummary(runs.launcher, runs.baseline, "startMs"),
      ratioRange95: ratioRange95(runs.launcher.map((r) => r.startMs), runs.baseline.map((r) => r.startMs)).map(
        (ratio) => round(ratio, 3),
      ),
    },
    firstDrawn: ratioSummary(runs.launcher, runs.baseline, "firstDrawnMs"),
    // The launcher's gate on screen against the baseline's first request.
    gateOnScreen: (() => {
      const gate = median(runs.launcher.map((r) => r.settledMs ?? Infinity));
      const base = median(runs.baseline.map((r) => r.startMs));
      return { launcherMs: round(gate), baselineFirstRequestMs: round(base), ratio: round(gate / base, 3) };
    })(),
    pss: ratioSummary(runs.launcher, runs.baseline, "pssMb"),
    private: ratioSummary(runs.launcher, runs.baseline, "privateMb"),
    processes: {
      launcher: runs.launcher.at(-1).processes,
      baseline: runs.baseline.at(-1).processes,
    },
    rawRuns: runs,
  };
  if (options["starts-only"]) {
    const { rawRuns, processes, ...brief } = result;
    console.log(JSON.stringify({ ...brief, processes }, null, 2));
    process.exit(0);
  }
  const baseline = await baselineRoundTrip();
  result.roundTrip = { baseline: baseline.roundTrip };
  result.baselineLongAnswer = baseline.longAnswer;
  Object.assign(result, await launcherPageFigures(peer).then((page) => {
    result.roundTrip.launcher = page.roundTrip;
    return { frames: page.frames, flagWhileHanging: page.flagWhileHanging, launchState: page.launchState };
  }));
  const text = JSON.stringify(result, null, 2);
  if (options.out) writeFileSync(options.out, text);
  const { rawRuns, processes, ...brief } = result;
  console.log(JSON.stringify(brief, null, 2));
} finally {
  await peer.close();
}
