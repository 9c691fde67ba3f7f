// CPU at rest: what the launcher costs while the player does nothing, screen by screen,
// each held against its floor, what the bare window costs for the same change, measured in
// the same run (rest_table.mjs: a drawing screen as a ratio to its floor, a resting or
// minimised one as points above the bare web view). Each figure is the CPU time (user +
// system) of the whole process tree, the launcher and the web and network processes it
// started, read from /proc over a quiet span (--span-ms, 10 s) as top shows it: percent of
// one core. Nothing talks to the page during a span. Each figure is written to --out as
// soon as it is measured, so a run that ends early keeps what it measured.
//
// Rows:
//  - the baseline window (tarnwick-baseline, painting without compositing as the launcher
//    does on software GL) with its one-line page: the bare web view;
//  - the same window showing only the registry's skin viewer, 84 x 152 with the demo
//    player's skin and cape, posed and drawn by the page's own code as the registry draws
//    it on the CPU path (the bare viewer, the floor of the registry), and once with each
//    of the drawing levers alone (the library's own loop and defaults, 30 fps, no
//    antialiasing pass, fewer llvmpipe threads) to show what each is worth;
//  - the same window with one small page for each kind of change the resting screens
//    must keep drawing: a focused text field (WebKit's caret), a cursor blinking at the
//    gate's pace, a line of text changed every 450 ms (the least a poll's answer changes)
//    and the progress gauge's arc moving one pixel a frame at this run's download pace
//    with that text beside it. These are the floors of the gate, the polling screens and
//    the download, each measured after the same settle as the screen held against it;
//  - the launcher (automation build, driven through WebKitWebDriver) against the
//    development service, on every resting screen: shown, then minimised (through the
//    window manager; without one the window is unmapped, as minimising leaves it), and the
//    registry also shown without the focus;
//  - the progress screen while the download runs and while the game runs, the journal
//    while the game runs (both poll every 450 ms), the cockpit while the game runs.
// The launcher's path is the one it chooses itself, so on a software GL machine its web
// process gets the host's LP_NUM_THREADS; the bare viewer gets the same value.
// Every window (the launcher with its driver, each baseline window) gets a folder of its
// own with its own runtime folder and session bus, so that what the bus starts for it (the
// document portal, the keyring) ends with it; the tear-down waits for all of it, unmounts
// what is left mounted in the folder and removes it, and a folder it cannot remove is a
// warning (tests/harness/teardown.mjs).
// Needs an X display (scripts/bench runs it under xvfb-run with a window manager and a
// compositor, as a player has; rows run without either say so in their labels:
// TARNWICK_BENCH_COMPOSITOR names the compositor, the window manager is read from the
// root window), the page's packages (ui/node_modules), and the environment the window
// tests use:
//   TARNWICK_LAUNCHER=<automation launcher> TARNWICK_DEVSERVICE=<tarnwick-devservice>
//   node cpu_at_rest.mjs --baseline PATH [--runs 2] [--span-ms 10000] [--settle-ms 25000]
//                        [--hidden-settle-ms 25000] [--out file.json]
//                        [--only launcher|baseline] [--stop-after ROW] [--levers]
//                        [--shots DIR --framebuffer FILE]
// --stop-after ends the launcher's journey after that row (gate, registry, …), --rows
// names the launcher's rows to measure (the journey passes the others without waiting)
// and --bare the bare window's (bare,bareViewer,floorCaret,…; default all): a short run
// to try a change on one screen beside its floor.
// --shots keeps pictures of the registry's preview (a strip of its walk, enlarged),
// cut from the Xvfb screen file (--framebuffer, the XWD file of an Xvfb with -fbdir).
import { execFileSync, spawn } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { DevService, launcherEnv } from "../../tests/harness/devservice.mjs";
import { Player, signIn } from "../../tests/harness/player.mjs";
import { SCREEN, SELECT } from "../../tests/harness/screens.mjs";
import { LauncherSession, makeTempDir, removeTree, sleep, until } from "../../tests/harness/launcher.mjs";
import { childSession, tearDown } from "../../tests/harness/teardown.mjs";
import { Framebuffer, png } from "../../tests/harness/framebuffer.mjs";
import { descendantsOf, startCpuSpan } from "../../tests/harness/process_tree.mjs";
import { RestResults, restLine } from "./rest_table.mjs";
import { median, round } from "./stats.mjs";

const { values: options } = parseArgs({
  options: {
    baseline: { type: "string" },
    runs: { type: "string", default: "2" },
    "span-ms": { type: "string", default: "10000" },
    "settle-ms": { type: "string", default: "25000" },
    "hidden-settle-ms": { type: "string", default: "25000" },
    only: { type: "string" },
    "stop-after": { type: "string" },
    rows: { type: "string" },
    bare: { type: "string" },
    levers: { type: "boolean", default: false },
    shots: { type: "string" },
    framebuffer: { type: "string" },
    out: { type: "string" },
  },
});
if (!options.baseline) throw new Error("--baseline names the baseline window's program");
const RUNS = Number(options.runs);
const SPAN_MS = Number(options["span-ms"]);
// The rows of about 1 % and their floors: a 10 s span counts their time in steps of 0.1 %
// (10 ms ticks), a tenth of what they are, too coarse for a ratio; these spans are three
// times as long.
const LONG_SPAN_ROWS = new Set(["gate", "progressGame", "journalGame", "floorCaret", "floorBlink", "floorPoll"]);
const spanOf = (name) => (LONG_SPAN_ROWS.has(name) ? 3 * SPAN_MS : SPAN_MS);
// After a screen opens, and after the window is minimised: WebKit collects and releases
// memory until some 16 s after either, work the player causes once and not at rest.
const SETTLE_MS = Number(options["settle-ms"]);
const HIDDEN_SETTLE_MS = Number(options["hidden-settle-ms"]);
// The viewer's drawing levers, held only against each other, start their spans sooner.
const MOVING_SETTLE_MS = 5000;
// The service's launch clock at a fifth of its speed: the 50 MB download, 10 s at full
// speed, takes 50 s, long enough for the download and its floor to settle as a resting
// screen does and still be measured while it runs; the game runs until the run ends.
const TIME_SCALE = 0.2;
const DOWNLOAD_SECONDS = 10 / TIME_SCALE;
const GAME_RUN_SECONDS = 3600;

const ROOT = path.join(import.meta.dirname, "..", "..");
const UI = path.join(ROOT, "ui");
const DATA = path.join(ROOT, "devservice", "data");
const WORLD = JSON.parse(readFileSync(path.join(DATA, "world.json"), "utf8"));
const DEMO = WORLD.users.find((user) => user.login === "demo");
const PREVIEW = 'canvas[data-testid="skin-preview"]';

// What llvmpipe is given in the web process when the host chose the CPU path; the bare
// viewer's row gets the same. Read from the launcher's web process when it ran.
let hostThreads = null;

// ---- the bare window

// The skin viewer library and the registry's own drawing code, as one script that defines
// `BenchViewer` when evaluated.
async function viewerLibrary() {
  const fromUi = createRequire(path.join(UI, "package.json"));
  const { build } = await import(pathToFileURL(fromUi.resolve("rolldown")).href);
  const dir = makeTempDir("cpu-at-rest-viewer");
  const entry = path.join(dir, "viewer.mjs");
  const profiles = path.join(UI, "workspace", "profiles");
  writeFileSync(
    entry,
    [
      `export { SkinViewer } from ${JSON.stringify(fromUi.resolve("skinview3d"))};`,
      `export { poseViewer } from ${JSON.stringify(path.join(profiles, "walking-pose.ts"))};`,
      `export { PreviewLoop } from ${JSON.stringify(path.join(profiles, "preview-loop.ts"))};`,
      `export { VIEWER_DRAWING, applyViewerDrawing } from ${JSON.stringify(path.join(profiles, "viewer-drawing.ts"))};`,
    ].join("\n"),
  );
  const bundle = await build({
    input: entry,
    write: false,
    output: { format: "iife", name: "BenchViewer", minify: true, codeSplitting: false },
  });
  await removeTree(dir);
  return bundle.output[0].code;
}

const asDataUrl = (file) => `data:image/png;base64,${readFileSync(path.join(DATA, "assets", file)).toString("base64")}`;

// The baseline's page with one viewer. `drawing` null: the library's own loop and
// defaults; otherwise {framesPerSecond, antialias} drawn by the registry's loop.
function viewerPage(library, drawing) {
  const profile = DEMO.profiles.find((entry) => entry.cloakUrl) ?? DEMO.profiles[0];
  const textures = { skin: asDataUrl(profile.skin), cape: profile.cloakUrl ? asDataUrl(profile.cloakUrl) : "" };
  const script = `
    const drawing = ${JSON.stringify(drawing)};
    const viewer = new BenchViewer.SkinViewer({ width: 84, height: 152, renderPaused: drawing !== null });
    if (drawing) BenchViewer.applyViewerDrawing(viewer, drawing);
    viewer.loadSkin(${JSON.stringify(textures.skin)});
    ${textures.cape ? `viewer.loadCape(${JSON.stringify(textures.cape)});` : ""}
    document.body.append(viewer.canvas);
    BenchViewer.poseViewer(viewer, false);
    if (drawing) new BenchViewer.PreviewLoop(viewer, drawing.framesPerSecond).start();`;
  return (
    `<!doctype html><html><body style="margin:0;background:transparent">` +
    `<script>${library.replace(/<\//g, "<\\/")}</script><script>${script}</script></body></html>`
  );
}

// ---- the floors: what a bare window costs for each change a resting screen keeps drawing

const floorPage = (body, script) =>
  `<!doctype html><html><body style="margin:0;padding:40px;background:transparent;color:#e6f4f1;font:16px sans-serif">` +
  `${body}<script>${script}</script></body></html>`;

// The gauge at this run's download pace: the whole arc in DOWNLOAD_SECONDS, 2 % a second.
// Its 13 rem (208 px) square draws the arc at radius 45 of its 100-unit box (GAUGE_RADIUS
// in ui/workspace/launch/gauge.ts), so the arc's end moves about 6 px a second, and on the
// CPU path it is drawn once per pixel.
const GAUGE_PX = 208;
const GAUGE_RADIUS = 45;
const GAUGE_ARC_PX = 2 * Math.PI * GAUGE_RADIUS * (GAUGE_PX / 100);
const GAUGE_FRAME_MS = (1000 * DOWNLOAD_SECONDS) / GAUGE_ARC_PX;

const pollScript = 'const line = document.getElementById("line"); let n = 0; setInterval(() => { line.textContent = `${++n % 100} %`; }, 450);';
const gaugeScript = `const arc = document.getElementById("arc"); const step = 100 / ${GAUGE_PX}; let length = 0;
  setInterval(() => { length = (length + step) % ${2 * Math.PI * GAUGE_RADIUS}; arc.setAttribute("stroke-dasharray", length + " 1000"); }, ${GAUGE_FRAME_MS});`;
const gaugeSvg = `<svg viewBox="0 0 100 100" width="${GAUGE_PX}" height="${GAUGE_PX}"><circle id="arc" cx="50" cy="50" r="${GAUGE_RADIUS}" fill="none" stroke="#34d399" stroke-width="10" stroke-dasharray="0 1000"/></svg>`;

// [name, page, needs the focus, settle]: each floor settles as long as the screens held
// against it (the download's floor as the download, the others as a resting screen).
/** @type {Array<[string, string, boolean, number]>} */
const FLOORS = [
  ["floorCaret", floorPage('<input id="field" autofocus>', 'document.getElementById("field").focus();'), true, SETTLE_MS],
  [
    "floorBlink",
    floorPage(
      '<span id="cursor">_</span>',
      `const cursor = document.getElementById("cursor"); let shown = true;
       const flip = () => { shown = !shown; cursor.style.visibility = shown ? "visible" : "hidden"; setTimeout(flip, shown ? 382.5 : 467.5); };
       setTimeout(flip, 382.5);`,
    ),
    false,
    SETTLE_MS,
  ],
  ["floorPoll", floorPage('<p id="line">0 %</p>', pollScript), false, SETTLE_MS],
  ["floorDownload", floorPage(`${gaugeSvg}<p id="line">0 %</p>`, `${gaugeScript}\n${pollScript}`), false, SETTLE_MS],
];

// A folder for one window with its own runtime folder and session bus: { home, env,
// end(pids) }. `end` ends the window's processes and the bus, waits for them and removes
// the folder; what it cannot remove is a warning.
async function windowHome(prefix) {
  const home = makeTempDir(prefix);
  const session = await childSession(home);
  return {
    home,
    env: session.env,
    end: (pids) => tearDown(home, { pids: [...pids, ...session.pids] }),
  };
}

// The baseline window at rest: started, left to settle, then measured. `page` null: its
// own one-line page. `picture`: where to keep a picture of its viewer's walk. `focus`: the
// window is given the keyboard focus first.
async function baselineAtRest(page, { env = {}, picture = null, focus = false, settleMs = SETTLE_MS, spanMs = SPAN_MS } = {}) {
  const place = await windowHome("cpu-at-rest-baseline");
  const { home } = place;
  /** @type {Record<string, string>} */
  const extra = { ...place.env, XDG_DATA_HOME: path.join(home, "data"), XDG_CACHE_HOME: path.join(home, "cache") };
  if (page) {
    extra.BASELINE_PAGE_FILE = path.join(home, "page.html");
    writeFileSync(extra.BASELINE_PAGE_FILE, page);
  }
  const child = spawn(options.baseline, [], {
    env: { ...process.env, ...extra, ...env, BASELINE_RENDERING: "cpu" },
    stdio: ["ignore", "ignore", "inherit"],
  });
  const exited = new Promise((resolve) => (child.exitCode !== null ? resolve(null) : child.once("exit", resolve)));
  try {
    // Its start, and llvmpipe compiling the viewer's shaders.
    await sleep(3000);
    const window = await until(() => {
      try {
        return baselineWindow(child.pid);
      } catch {
        return null;
      }
    }, "the baseline window");
    if (desktop.windowManager) xdotool("windowactivate", "--sync", window);
    if (focus) {
      xdotool("mousemove", "0", "0");
      xdotool("windowfocus", "--sync", window);
    }
    await sleep(settleMs);
    const figure = await quietSpan(child.pid, spanMs);
    if (picture && picturing()) await baselineStrip(child.pid, picture);
    return figure;
  } finally {
    // Read before it ends: its WebKit processes leave its tree once it has gone.
    const tree = descendantsOf(child.pid).map(({ pid }) => pid);
    child.kill("SIGTERM");
    await exited;
    await place.end(tree);
  }
}

async function quietSpan(pid, spanMs = SPAN_MS) {
  const span = startCpuSpan(pid);
  await sleep(spanMs);
  const { percent, processes } = span.finish();
  return {
    percent: round(percent),
    processes: processes.map((p) => ({ name: p.name, percent: round(p.percent) })),
  };
}

// ---- the launcher's window, seen from the X server

function windowOf(pid) {
  const found = execFileSync("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", "^Тарнвик$"], {
    encoding: "utf8",
    timeout: 10000,
  });
  return found.trim().split("\n")[0];
}

const xdotool = (...args) => execFileSync("xdotool", args, { timeout: 10000 });

async function pageState(session) {
  return session.script("return { shown: document.visibilityState === 'visible', focused: document.hasFocus() }");
}

// The value of `name` in the environment of the launcher's web process.
function webProcessVariable(rootPid, name) {
  for (const { pid, name: program } of descendantsOf(rootPid)) {
    if (!program.startsWith("WebKitWebProces")) continue;
    try {
      const entry = readFileSync(`/proc/${pid}/environ`, "utf8").split("\0").find((line) => line.startsWith(`${name}=`));
      return entry ? entry.slice(name.length + 1) : null;
    } catch {
      return null;
    }
  }
  return null;
}

// A picture of the walk: `frames` shots of the screen's area {x, y, width, height}
// `everyMs` apart, side by side, enlarged 3 times.
async function walkStrip(area, file, frames = 8, everyMs = 100) {
  const framebuffer = new Framebuffer(options.framebuffer);
  const shots = [];
  try {
    for (let i = 0; i < frames; i += 1) {
      shots.push(framebuffer.grab(area));
      await sleep(everyMs);
    }
  } finally {
    framebuffer.close();
  }
  const scale = 3;
  const gap = 6;
  const width = frames * (area.width * scale + gap) - gap;
  const height = area.height * scale;
  const rgb = Buffer.alloc(width * height * 3, 0x20);
  shots.forEach((shot, index) => {
    for (let y = 0; y < height; y += 1) {
      for (let x = 0; x < area.width * scale; x += 1) {
        const from = (Math.floor(y / scale) * shot.width + Math.floor(x / scale)) * 3;
        const to = (y * width + index * (area.width * scale + gap) + x) * 3;
        shot.rgb.copy(rgb, to, from, from + 3);
      }
    }
  });
  mkdirSync(path.dirname(file), { recursive: true });
  writeFileSync(file, png({ width, height, rgb }));
}

const picturing = () => Boolean(options.shots && options.framebuffer);

// The launcher's preview as the screen shows it.
async function previewStrip(session, file) {
  const rect = await session.command("GET", "/window/rect");
  const box = await session.script(
    `const box = document.querySelector(arguments[0]).getBoundingClientRect();
     return { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width), height: Math.round(box.height) };`,
    [PREVIEW],
  );
  await walkStrip({ x: Math.round(rect.x) + box.x, y: Math.round(rect.y) + box.y, width: box.width, height: box.height }, file);
}

function baselineWindow(pid) {
  const found = execFileSync("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(pid), "--name", "^baseline$"], {
    encoding: "utf8",
    timeout: 10000,
  });
  return found.trim().split("\n")[0];
}

// The baseline window's viewer (its canvas at the page's top left corner).
async function baselineStrip(pid, file) {
  const window = baselineWindow(pid);
  const geometry = execFileSync("xdotool", ["getwindowgeometry", "--shell", window], { encoding: "utf8", timeout: 10000 });
  const at = (key) => Number(new RegExp(`^${key}=(\\d+)`, "m").exec(geometry)[1]);
  await walkStrip({ x: at("X"), y: at("Y"), width: 84, height: 152 }, file);
}

// The window manager and compositor the run has: { windowManager, compositor } (names,
// null for none). The window manager is read from the root window; the compositor is named
// by scripts/bench, which starts it.
function desktopOf() {
  let windowManager = null;
  try {
    const check = execFileSync("xprop", ["-root", "_NET_SUPPORTING_WM_CHECK"], { encoding: "utf8", timeout: 10000 });
    const id = /window id # (0x[0-9a-f]+)/i.exec(check)?.[1];
    if (id) {
      const name = execFileSync("xprop", ["-id", id, "_NET_WM_NAME"], { encoding: "utf8", timeout: 10000 });
      windowManager = /= "(.*)"/.exec(name)?.[1] ?? "a window manager";
    }
  } catch {}
  return { windowManager, compositor: process.env.TARNWICK_BENCH_COMPOSITOR || null };
}
const desktop = desktopOf();
// What each row's label says when the run lacks what a player has.
const missing = [desktop.windowManager ? null : "no window manager", desktop.compositor ? null : "no compositor"].filter(Boolean);
const labelSuffix = missing.length ? ` (${missing.join(", ")})` : "";

// The whole window as the screen shows it, for pictures of each screen.
async function windowPicture(session, file) {
  const rect = await session.command("GET", "/window/rect");
  const framebuffer = new Framebuffer(options.framebuffer);
  try {
    const shot = framebuffer.grab({ x: Math.round(rect.x), y: Math.round(rect.y), width: Math.round(rect.width), height: Math.round(rect.height) });
    mkdirSync(path.dirname(file), { recursive: true });
    writeFileSync(file, png(shot));
  } finally {
    framebuffer.close();
  }
}

// Ends the launcher's journey early (--stop-after).
class JourneyEnd extends Error {}

// One journey through the resting screens; every row of the launcher once, each written
// to the results as it is measured.
async function launcherRun(runIndex) {
  const place = await windowHome("cpu-at-rest");
  const { home } = place;
  const service = await DevService.start({
    stateDir: path.join(home, "service"),
    timeScale: TIME_SCALE,
    options: ["--game-run-seconds", String(GAME_RUN_SECONDS)],
  });
  const runDir = path.join(home, "run");
  mkdirSync(runDir);
  const session = await LauncherSession.start({ env: { ...launcherEnv(service, home), ...place.env }, runDir });
  const player = new Player(session, { screenshots: path.join(home, "pictures") });
  let tree = [];
  try {
    const pid = session.pid();
    const window = windowOf(pid);
    const wanted = (name) => !options.rows || options.rows.split(",").includes(name);
    const measured = async (name, settleMs, picture = false) => {
      if (!wanted(name)) {
        if (name === options["stop-after"]) throw new JourneyEnd();
        return;
      }
      await sleep(settleMs);
      const figure = await quietSpan(pid, spanOf(name));
      results.record(runIndex, name, figure);
      console.log(`run ${runIndex + 1}: ${name} ${figure.percent} %`);
      // The screen as it stood while measured.
      if (picture && picturing()) await windowPicture(session, path.join(options.shots, `${name}-${runIndex + 1}.png`));
      if (name === options["stop-after"]) throw new JourneyEnd();
    };
    const show = async () => {
      if (desktop.windowManager) xdotool("windowactivate", "--sync", window);
      else {
        xdotool("windowmap", "--sync", window);
        xdotool("windowfocus", "--sync", window);
      }
      await until(async () => {
        const state = await pageState(session);
        return state.shown && state.focused;
      }, "the page to be shown and focused");
    };
    // The X pointer stays outside the window, so that nothing shows a hover.
    xdotool("mousemove", "0", "0");
    await show();
    const rest = async (name, settleMs = SETTLE_MS) => {
      if (!wanted(name)) return measured(name, settleMs);
      await player.settled();
      await measured(name, settleMs, true);
    };
    const hidden = async (name) => {
      if (!wanted(name)) return measured(name, HIDDEN_SETTLE_MS);
      // Minimised through the window manager; without one, unmapped as minimising leaves it.
      xdotool(desktop.windowManager ? "windowminimize" : "windowunmap", "--sync", window);
      await until(async () => !(await pageState(session)).shown, "the page to be hidden");
      await measured(name, HIDDEN_SETTLE_MS);
      await show();
    };
    const unfocused = async (name) => {
      if (!wanted(name)) return measured(name, SETTLE_MS);
      // The focus to another window (a small one beside the launcher's, under a window
      // manager, which gives an empty root's focus straight back) or to the root window,
      // with the pointer outside the launcher's. A window that keeps the focus anyway
      // leaves the row out, not the run.
      const other = desktop.windowManager
        ? spawn("xmessage", ["-geometry", "160x40+1110+740", "-timeout", "600", "elsewhere"], { stdio: "ignore" })
        : null;
      try {
        const target = other
          ? await until(() => {
              try {
                return execFileSync("xdotool", ["search", "--onlyvisible", "--pid", String(other.pid)], { encoding: "utf8" }).trim().split("\n")[0];
              } catch {
                return null;
              }
            }, "the other window", 10000)
          : execFileSync("xdotool", ["search", "--maxdepth", "0", "--name", ""], { encoding: "utf8" }).trim().split("\n")[0];
        xdotool(other ? "windowactivate" : "windowfocus", "--sync", target);
        await until(async () => !(await pageState(session)).focused, "the page to lose the focus", 5000);
      } catch {
        console.warn(`run ${runIndex + 1}: ${name} left out: the launcher's window kept the focus`);
        other?.kill();
        return;
      }
      try {
        await measured(name, SETTLE_MS);
      } finally {
        other?.kill();
        await show();
      }
    };
    const open = async (screen, action) => {
      await action();
      await player.screen(screen);
    };

    await player.screen(SCREEN.gate);
    results.describe({ pageDrawing: await session.script("return window.__VANTR_INTERNALS__.drawing ?? null") });
    await rest("gate");
    await hidden("gateHidden");

    await open(SCREEN.registry, () => signIn(player, DEMO));
    await player.find(PREVIEW);
    hostThreads = webProcessVariable(pid, "LP_NUM_THREADS");
    results.describe({ hostLpNumThreads: hostThreads });
    await rest("registry");
    if (picturing()) await previewStrip(session, path.join(options.shots, `registry-walk-${runIndex + 1}.png`));
    await unfocused("registryUnfocused");
    await hidden("registryHidden");

    await open(SCREEN.sectors, () => player.click(SELECT.continueToSectors));
    await rest("sectors");
    await hidden("sectorsHidden");
    await player.click(".server-route");
    await open(SCREEN.cockpit, () => player.click(SELECT.openCockpit));
    await rest("cockpit");
    await hidden("cockpitHidden");
    await open(SCREEN.settings, () => player.click(SELECT.controlPanel));
    await rest("settings");
    await hidden("settingsHidden");
    await open(SCREEN.cockpit, () => player.click(SELECT.back));
    await open(SCREEN.modules, () => player.click(SELECT.modules));
    await rest("modules");
    await hidden("modulesHidden");
    await open(SCREEN.cockpit, () => player.click(SELECT.back));

    // A launch without the journal: the progress screen while downloading, then while the
    // game runs; the cockpit while it runs.
    const headline = (text) => player.find(".launch-progress__headline", { text, timeoutMs: 240000 });
    await open(SCREEN.progress, () => player.click(SELECT.play));
    await headline("Поставка пакетов");
    await rest("progressDownload");
    await hidden("progressDownloadHidden");
    await headline("Сектор запущен");
    await rest("progressGame");
    await player.click(".launch-stop");
    await until(() => player.script("return document.querySelector('.launch-stop')?.disabled === true"), "the launch to stop", 120000);
    await open(SCREEN.cockpit, () => player.click(SELECT.back));

    // The journal: debugging on, launched again; once the game runs the journal shows.
    await open(SCREEN.settings, () => player.click(SELECT.controlPanel));
    await player.click(SELECT.debugSwitch);
    await until(async () => (await player.attribute(SELECT.debugSwitch, "aria-checked")) === "true", "debugging on");
    await open(SCREEN.cockpit, () => player.click(SELECT.save, { text: "Сохранить" }));
    await open(SCREEN.progress, () => player.click(SELECT.play));
    // The journal shows once the game runs, after the slowed download.
    await until(() => player.screen(SCREEN.journal).then(() => true, () => false), "the journal", 180000);
    await rest("journalGame");
    await hidden("journalGameHidden");
    await open(SCREEN.cockpit, () => player.click(SELECT.back));
    await rest("cockpitGame");
    await hidden("cockpitGameHidden");
  } catch (error) {
    if (!(error instanceof JourneyEnd)) throw error;
  } finally {
    const pid = session.pid();
    tree = pid ? descendantsOf(pid).map((p) => p.pid) : [];
    await session.stop();
    await service.stop();
    await place.end([...tree, session.driver?.pid]);
  }
}

// ---- the run

const LEVERS = [
  ["library", "library's own loop and defaults (60 fps, antialiasing pass)", null, {}],
  ["fps30", "30 fps, antialiasing pass", { framesPerSecond: 30, antialias: true }, {}],
  ["noAntialias", "every display frame, no antialiasing pass", { framesPerSecond: null, antialias: false }, {}],
  ["cpuPathAllThreads", "30 fps, no antialiasing pass, llvmpipe's own thread count", { framesPerSecond: 30, antialias: false }, {}],
  ["cpuPathOneThread", "30 fps, no antialiasing pass, LP_NUM_THREADS=1", { framesPerSecond: 30, antialias: false }, { LP_NUM_THREADS: "1" }],
  ["cpuPathNoThread", "30 fps, no antialiasing pass, LP_NUM_THREADS=0 (no rasteriser thread)", { framesPerSecond: 30, antialias: false }, { LP_NUM_THREADS: "0" }],
];

const results = new RestResults(options.out, {
  spanMs: SPAN_MS,
  longSpanMs: 3 * SPAN_MS,
  longSpanRows: [...LONG_SPAN_ROWS],
  settleMs: SETTLE_MS,
  movingSettleMs: MOVING_SETTLE_MS,
  desktop,
  labelSuffix,
  hostLpNumThreads: null,
  pageDrawing: null,
  load: readFileSync("/proc/loadavg", "utf8").split(" ").slice(0, 3).map(Number),
});
results.write();
const failures = [];
const library = options.only === "launcher" ? null : await viewerLibrary();
for (let run = 0; run < RUNS; run += 1) {
  if (options.only !== "baseline") {
    // A journey that fails keeps the rows it measured; the bare rows of the run follow.
    await launcherRun(run).catch((error) => {
      failures.push(`run ${run + 1}, launcher: ${error instanceof Error ? error.stack : error}`);
      console.error(failures.at(-1));
    });
  }
  if (options.only !== "launcher") {
    const bare = async (name, page, settings = {}) => {
      if (options.bare && !options.bare.split(",").includes(name.replace(/^lever:.*/, "bareViewer"))) return;
      try {
        const figure = await baselineAtRest(page, { spanMs: spanOf(name), ...settings });
        results.record(run, name, figure);
        console.log(`run ${run + 1}: ${name} ${figure.percent} %`);
      } catch (error) {
        failures.push(`run ${run + 1}, ${name}: ${error instanceof Error ? error.stack : error}`);
        console.error(failures.at(-1));
      }
    };
    await bare("bare", null);
    for (const [name, page, focus, settleMs] of FLOORS) await bare(name, page, { focus, settleMs });
    const threads = hostThreads ? { LP_NUM_THREADS: hostThreads } : {};
    const shot = (name) => path.join(options.shots ?? "", `${name}-walk-${run + 1}.png`);
    // The registry's floor settles as long as the registry does.
    await bare("bareViewer", viewerPage(library, { framesPerSecond: 30, antialias: false }), {
      env: threads,
      picture: shot("bare-viewer"),
      settleMs: SETTLE_MS,
    });
    if (options.levers) {
      for (const [name, , drawing, env] of LEVERS) {
        await bare(`lever:${name}`, viewerPage(library, drawing), {
          env,
          picture: shot(`lever-${name}`),
          settleMs: MOVING_SETTLE_MS,
        });
      }
    }
  }
}

const figure = (name) => {
  const values = results.perRun.map((rows) => rows[name]?.percent).filter((value) => value !== undefined);
  return values.length ? { runs: values, median: round(median(values)) } : null;
};
const levers = options.levers
  ? LEVERS.map(([name, label]) => ({ name, label, ...figure(`lever:${name}`) })).filter((row) => row.median !== undefined)
  : [];
results.describe({ failures });
if (failures.length === 0) results.finish(levers);
else results.levers = levers;
results.write();

const desktopLine = `${desktop.windowManager ?? "no window manager"}, ${desktop.compositor ?? "no compositor"}`;
console.log(
  `\nCPU at rest, % of one core (process tree, ${SPAN_MS / 1000} s spans, ${(3 * SPAN_MS) / 1000} s for ${[...LONG_SPAN_ROWS].join(", ")}; ${RUNS} runs, ${desktopLine}): ` +
    `each screen's share, its floor in the same run and the ratio (or the points above the bare web view)`,
);
for (const row of results.json().table) console.log(`  ${restLine(row)}`);
if (levers.length) {
  console.log("\nThe bare viewer's drawing levers, % of one core");
  for (const row of levers) console.log(`  ${row.label}: ${row.median.toFixed(2)} % [${row.runs.join(" ")}]`);
}
if (failures.length) {
  console.error(`\n${failures.length} part(s) of the run failed; every figure measured is in the results.`);
  process.exitCode = 1;
}
