// The frames of the journey's screen changes, in the launcher and in the baseline window
// doing the same drawing. The launcher is driven through the journey against the
// development service; before and after each change, the page is copied as it is drawn
// (its DOM without scripts, every style sheet, fonts and pictures inlined, each canvas as
// a picture of its pixels). The baseline window, painting without compositing as the
// launcher does on software GL, then loads the screen before the change and plays the
// change as the launcher's screen container does (the old body fades out while moving
// 10 px up, then the new one fades in from 10 px below, 0.22 s ease-out each), with no
// React, motion, service or bridge. Signing in also makes the registry's skin viewer: the
// baseline evaluates the same library as the screen comes in, makes a viewer of the
// passport's size with the same skin and cape and poses it with the registry's own
// `poseViewer` (still camera, walking animation), as the launcher's preview does. Both
// counted as requestAnimationFrame callbacks over 1.5 s from the action. The launcher's
// journeys share one cache folder, as a player's starts do, and so do the baseline's: the
// first runs with an empty one (llvmpipe compiles the skin viewer's shaders), the later
// ones with the shaders Mesa cached on disk. Needs an X
// display, the page's packages (ui/node_modules) and the environment the window tests use:
//   TARNWICK_LAUNCHER=<automation launcher> TARNWICK_DEVSERVICE=<tarnwick-devservice>
//   node screen_floor.mjs --baseline PATH [--runs 3] [--pages DIR] [--out file.json]
import { spawn } from "node:child_process";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";
import { pathToFileURL } from "node:url";
import { parseArgs } from "node:util";

import { DevService, launcherEnv } from "../../tests/harness/devservice.mjs";
import { Player, signIn } from "../../tests/harness/player.mjs";
import { SCREEN, SELECT } from "../../tests/harness/screens.mjs";
import { LauncherSession, makeTempDir, removeTree, sleep } from "../../tests/harness/launcher.mjs";
import { frameRate } from "./frame_rate.mjs";
import { median, round } from "./stats.mjs";
import { DEMO, WORLD_DIR } from "../../tests/harness/world.mjs";

const { values: options } = parseArgs({
  options: {
    baseline: { type: "string" },
    runs: { type: "string", default: "3" },
    // Keeps the baseline's pages there, to look at or play again.
    pages: { type: "string" },
    out: { type: "string" },
  },
});
if (!options.baseline) throw new Error("--baseline names the baseline window's program");
const RUNS = Number(options.runs);
const FRAME_SPAN_MS = 1500;
const STEP_MS = 220;

const UI = path.join(import.meta.dirname, "..", "..", "ui");

// The skin viewer library and the registry's own pose for it, as one script that defines
// `BenchViewer` when evaluated.
async function viewerLibrary() {
  const fromUi = createRequire(path.join(UI, "package.json"));
  const { build } = await import(pathToFileURL(fromUi.resolve("rolldown")).href);
  const entry = path.join(makeTempDir("screen-floor-viewer"), "viewer.mjs");
  const pose = path.join(UI, "workspace", "profiles", "walking-pose.ts");
  writeFileSync(
    entry,
    `export { SkinViewer } from ${JSON.stringify(fromUi.resolve("skinview3d"))};\n` +
      `export { poseViewer } from ${JSON.stringify(pose)};`,
  );
  const bundle = await build({
    input: entry,
    write: false,
    output: { format: "iife", name: "BenchViewer", minify: true, codeSplitting: false },
  });
  await removeTree(path.dirname(entry));
  return bundle.output[0].code;
}

// The textures of the profile whose passport a copied page shows.
function passportTextures(page) {
  const profile = DEMO.profiles.find((entry) => (entry.display_name ?? entry.name) === page.passport);
  if (!profile) throw new Error(`no profile of the demo player is titled ${page.passport}`);
  const asDataUrl = (file) => `data:image/png;base64,${readFileSync(path.join(WORLD_DIR, "assets", file)).toString("base64")}`;
  return { skin: asDataUrl(profile.skin), cape: profile.cloakUrl ? asDataUrl(profile.cloakUrl) : "" };
}

// Runs in the launcher's page: the document as drawn, with nothing left to fetch.
const COPY_PAGE = `
  const asDataUrl = async (url) => {
    const blob = await (await fetch(url)).blob();
    return new Promise((resolve) => {
      const reader = new FileReader();
      reader.onload = () => resolve(reader.result);
      reader.readAsDataURL(blob);
    });
  };
  let css = "";
  for (const sheet of document.styleSheets) {
    for (const rule of sheet.cssRules) css += rule.cssText + "\\n";
  }
  for (const url of new Set([...css.matchAll(/url\\("?([^")]+)"?\\)/g)].map((m) => m[1]))) {
    if (url.startsWith("data:")) continue;
    css = css.split(url).join(await asDataUrl(new URL(url, document.baseURI).href));
  }
  const body = document.body.cloneNode(true);
  const canvases = [...document.querySelectorAll("canvas")];
  [...body.querySelectorAll("canvas")].forEach((copy, i) => {
    const picture = document.createElement("img");
    picture.src = canvases[i].toDataURL();
    picture.className = copy.className;
    if (copy.dataset.testid) picture.dataset.testid = copy.dataset.testid;
    picture.setAttribute("style", copy.getAttribute("style") ?? "");
    copy.replaceWith(picture);
  });
  for (const picture of body.querySelectorAll("img[src]")) {
    if (!picture.src.startsWith("data:")) picture.src = await asDataUrl(picture.src);
  }
  for (const script of body.querySelectorAll("script")) script.remove();
  const root = document.documentElement;
  return {
    css,
    rootAttributes: [...root.attributes].map((a) => [a.name, a.value]),
    body: body.innerHTML,
    screen: body.querySelector(".screen-body").outerHTML,
    caption: document.querySelector(".window-frame__caption")?.textContent ?? "",
    passport: document.querySelector(".profile-identity__title")?.getAttribute("aria-label") ?? "",
  };
`;

// Runs in the baseline's page when the new screen is placed: the skin preview's picture
// gives way to a live viewer made there, as the launcher's preview makes one on mount.
const showViewer = (library, textures) => `
  const picture = entering.querySelector('img[data-testid="skin-preview"]');
  if (picture) {
    const host = picture.parentElement;
    const className = picture.className;
    picture.remove();
    setTimeout(() => {
      const script = document.createElement("script");
      script.textContent = ${JSON.stringify(library).replace(/<\//g, "<\\/")};
      document.head.append(script);
      const viewer = new BenchViewer.SkinViewer({ width: 84, height: 152 });
      viewer.loadSkin(${JSON.stringify(textures.skin)});
      ${textures.cape ? `viewer.loadCape(${JSON.stringify(textures.cape)});` : ""}
      viewer.canvas.className = className;
      host.append(viewer.canvas);
      BenchViewer.poseViewer(viewer, false);
    });
  }`;

// The baseline's page: the screen before the change, then the change played once, with
// `viewer` (library and textures) when the new screen makes a skin viewer.
function changePage(before, after, viewer) {
  const attributes = before.rootAttributes.map(([name, value]) => ` ${name}="${value.replace(/"/g, "&quot;")}"`).join("");
  const play = `
    const handler = window.webkit.messageHandlers.baseline;
    const [next, caption] = ${JSON.stringify([after.screen, after.caption])};
    const step = { duration: ${STEP_MS}, easing: "ease-out", fill: "forwards" };
    setTimeout(() => {
      const times = [];
      const start = performance.now();
      const tick = (time) => {
        times.push(time);
        if (time - start < ${FRAME_SPAN_MS}) requestAnimationFrame(tick);
        else handler.postMessage("times:" + JSON.stringify({ times }));
      };
      requestAnimationFrame(tick);
      const old = document.querySelector(".screen-body");
      old.animate([{ opacity: 1, transform: "none" }, { opacity: 0, transform: "translateY(-10px)" }], step)
        .finished.then(() => {
          const holder = document.createElement("div");
          holder.innerHTML = next;
          const entering = holder.firstElementChild;
          entering.style.opacity = "0";
          old.replaceWith(entering);
          ${viewer ? showViewer(viewer.library, viewer.textures) : ""}
          const title = document.querySelector(".window-frame__caption");
          if (title) title.textContent = caption;
          entering.animate([{ opacity: 0, transform: "translateY(10px)" }, { opacity: 1, transform: "none" }], step);
        });
    }, 1500);`;
  return `<!doctype html><html${attributes}><head><meta charset="utf-8"><style>${after.css}</style></head>` +
    `<body>${before.body}<script>${play}</script></body></html>`;
}

function baselineFrames(pageFile, cacheDir) {
  return new Promise((resolve, reject) => {
    const child = spawn(options.baseline, [], {
      env: { ...process.env, BASELINE_PAGE_FILE: pageFile, BASELINE_RENDERING: "cpu", XDG_CACHE_HOME: cacheDir },
      stdio: ["ignore", "pipe", "inherit"],
    });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    const timer = setTimeout(() => child.kill(), 30000);
    child.on("exit", () => {
      clearTimeout(timer);
      try {
        const { times } = JSON.parse(out.trim().split("\n").at(-1));
        resolve(round(((times.length - 1) * 1000) / (times.at(-1) - times[0]), 1));
      } catch {
        reject(new Error(`the baseline played no change from ${pageFile}`));
      }
    });
  });
}

// One journey: each change's frames in the launcher, and the page before and after it.
async function journeyOnce(pagesDir, cacheDir, runIndex, library) {
  const home = makeTempDir("screen-floor");
  const service = await DevService.start({ stateDir: path.join(home, "service"), timeScale: 10 });
  const session = await LauncherSession.start({ env: { ...launcherEnv(service, home), XDG_CACHE_HOME: cacheDir } });
  const player = new Player(session, { screenshots: path.join(home, "pictures") });
  const changes = {};
  try {
    const copy = () => session.script(`return (async () => {${COPY_PAGE}})()`, []);
    let before;
    const change = async (name, action, screen, { makesViewer = false } = {}) => {
      await sleep(1000);
      const fps = (await frameRate(session, FRAME_SPAN_MS, action)).fps;
      await player.screen(screen);
      if (makesViewer) await player.find('canvas[data-testid="skin-preview"]');
      const after = await copy();
      const pageFile = path.join(pagesDir, `${name}-${runIndex + 1}.html`);
      const viewer = makesViewer ? { library, textures: passportTextures(after) } : undefined;
      writeFileSync(pageFile, changePage(before, after, viewer));
      changes[name] = { launcherFps: fps, pageFile };
      before = after;
    };
    await player.screen(SCREEN.gate);
    await sleep(3000);
    before = await copy();
    await change("signIn", () => signIn(player, DEMO), SCREEN.registry, { makesViewer: true });
    await sleep(1000);
    before = await copy();
    await change("sectors", () => player.click(SELECT.continueToSectors), SCREEN.sectors);
    await player.click(".server-route");
    await sleep(500);
    before = await copy();
    await change("cockpit", () => player.click(SELECT.openCockpit), SCREEN.cockpit);
    await change("settings", () => player.click(SELECT.controlPanel), SCREEN.settings);
    await change("back", () => player.click(SELECT.back), SCREEN.cockpit);
    await change("progress", () => player.click(SELECT.play), SCREEN.progress);
    return changes;
  } finally {
    await session.stop();
    session.cleanup();
    await service.stop();
    await removeTree(home);
  }
}

const pagesDir = options.pages ?? makeTempDir("screen-floor-pages");
mkdirSync(pagesDir, { recursive: true });
const cacheDir = makeTempDir("screen-floor-cache");
const baselineCacheDir = makeTempDir("screen-floor-baseline-cache");
const library = await viewerLibrary();
const rows = {};
for (let run = 0; run < RUNS; run += 1) {
  const changes = await journeyOnce(pagesDir, cacheDir, run, library);
  for (const [name, { launcherFps, pageFile }] of Object.entries(changes)) {
    const row = (rows[name] ??= { launcher: [], baseline: [] });
    row.launcher.push(launcherFps);
    row.baseline.push(await baselineFrames(pageFile, baselineCacheDir));
  }
}
if (!options.pages) await removeTree(pagesDir);
await removeTree(cacheDir);
await removeTree(baselineCacheDir);
const result = Object.fromEntries(
  Object.entries(rows).map(([name, row]) => [
    name,
    { ...row, launcherMedian: median(row.launcher), baselineMedian: median(row.baseline) },
  ]),
);
for (const [name, row] of Object.entries(result)) {
  console.log(`${name}: launcher ${row.launcher.join(" ")} fps, baseline doing the same ${row.baseline.join(" ")} fps`);
}
if (options.out) writeFileSync(options.out, JSON.stringify(result, null, 2));
