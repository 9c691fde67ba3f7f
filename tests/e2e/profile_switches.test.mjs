// Sixty profile switches in the citizen registry of the real window, against the
// development service. Every switch rebuilds the passport card; the new card's preview
// takes the skin viewer the old card handed back, so the page keeps one viewer (and one
// WebGL context) however often a player switches. WebKit keeps several megabytes for
// every viewer ever made, and past 16 live contexts silently loses the oldest one
// (nothing reaches standard error: it only tells the page's console). Script injected
// before the clicks wraps getContext and WEBGL_lose_context to count the contexts made
// and to tell a loss the page asked for from one WebKit forced.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree } from "../harness/launcher.mjs";
import { DevService, launcherEnv } from "../harness/devservice.mjs";
import { Player, signIn } from "../harness/player.mjs";
import { DEMO } from "../harness/world.mjs";

const SWITCHES = 60;
const PREVIEW = "[data-testid=skin-preview]";
// What WebKit says when it drops a context, should it ever write it to the output.
const WEBGL_TROUBLE = /too many active webgl contexts|webgl.*context (was )?lost|context lost.*webgl/i;

// Counts every WebGL context the page makes from now on (and the ones already on
// screen), which of them the page released itself, and every loss it did not ask for.
const WATCH_CONTEXTS = `
  if (window.__webgl) return window.__webgl.contexts.length;
  const watch = { contexts: [], forcedLosses: [] };
  window.__webgl = watch;
  const releasedByPage = new WeakSet();
  const register = (canvas, context) => {
    if (!context || watch.contexts.some((entry) => entry.context === context)) return;
    const entry = { canvas, context, released: false };
    watch.contexts.push(entry);
    canvas.addEventListener("webglcontextlost", () => {
      if (!releasedByPage.has(context)) watch.forcedLosses.push(watch.contexts.indexOf(entry));
    });
    const getExtension = context.getExtension.bind(context);
    context.getExtension = (name) => {
      const extension = getExtension(name);
      if (extension && String(name).toLowerCase() === "webgl_lose_context") {
        const loseContext = extension.loseContext.bind(extension);
        extension.loseContext = () => {
          releasedByPage.add(context);
          entry.released = true;
          loseContext();
        };
      }
      return extension;
    };
  };
  const getContext = HTMLCanvasElement.prototype.getContext;
  HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
    const context = getContext.call(this, type, ...rest);
    if (/webgl/.test(String(type))) register(this, context);
    return context;
  };
  for (const canvas of document.querySelectorAll("canvas")) {
    register(canvas, getContext.call(canvas, "webgl2") ?? getContext.call(canvas, "webgl"));
  }
  return watch.contexts.length;`;

const WATCHED = `
  const watch = window.__webgl;
  return { made: watch.contexts.length, forcedLosses: watch.forcedLosses,
           released: watch.contexts.filter((entry) => entry.released).length };`;

const home = makeTempDir("profile-switches");
let service;
let session;

after(async () => {
  await session?.stop();
  session?.cleanup();
  await service?.stop();
  await removeTree(home);
});

test(`${SWITCHES} profile switches keep one skin viewer and its WebGL context`, { timeout: 540000 }, async () => {
  mkdirSync(path.join(home, "cache"));
  service = await DevService.start({ stateDir: path.join(home, "service-state"), timeScale: 1 });
  session = await LauncherSession.start({
    env: launcherEnv(service, home),
  });
  const player = new Player(session, { screenshots: path.join(home, "screenshots") });

  await signIn(player, DEMO);
  await player.screen({ caption: "Личные дела", content: ".profiles-scene" });
  const names = DEMO.profiles.map((profile) => profile.display_name ?? profile.name);
  await player.find(PREVIEW);
  await player.script(WATCH_CONTEXTS);

  for (let click = 0; click < SWITCHES; click += 1) {
    const wanted = (click + 1) % names.length;
    await player.click(".profile-citizen", { text: names[wanted] });
    // The card of the picked profile, with the preview in it.
    await player.waitFor(
      () =>
        player.script(
          `const [wanted, title, preview] = arguments;
           const pressed = [...document.querySelectorAll(".profile-citizen")].map((e) => e.getAttribute("aria-pressed"));
           const card = document.querySelector(".profile-passport__card");
           return pressed[wanted] === "true" &&
             card?.querySelector(".profile-identity__title")?.getAttribute("aria-label") === title &&
             card.querySelector(preview) !== null;`,
          [wanted, names[wanted], PREVIEW],
        ),
      `switch ${click + 1} to ${names[wanted]} with its preview`,
    );
  }
  await player.settled();

  const watched = await player.script(WATCHED);
  process.stdout.write(`# WebGL contexts made: ${watched.made}, released: ${watched.released}\n`);
  // One viewer serves every card; a second one may exist only if a card took its viewer
  // before the old card handed one back.
  assert.ok(watched.made >= 1 && watched.made <= 2, `${watched.made} contexts for ${SWITCHES} switches`);
  assert.deepEqual(watched.forcedLosses, [], "no context lost without the page asking");

  // The last pick's preview is alive: its context is not lost and it keeps drawing.
  const live = await player.script(
    `const canvas = document.querySelector(arguments[0]);
     const context = canvas.getContext("webgl2") ?? canvas.getContext("webgl");
     return context !== null && !context.isContextLost();`,
    [PREVIEW],
  );
  assert.equal(live, true, "the shown preview has a live WebGL context");
  const first = await player.elementPixels(PREVIEW);
  await player.waitFor(async () => !(await player.elementPixels(PREVIEW)).equals(first), "the preview to move");

  // The screen still answers a player.
  await player.click('button[aria-label="Продолжить. Войти в сектор"]');
  await player.screen({ caption: "Секторы государства", content: ".server-picker" });

  const { stdout, stderr } = session.output();
  const trouble = `${stdout}\n${stderr}`.split("\n").filter((line) => WEBGL_TROUBLE.test(line));
  assert.deepEqual(trouble, [], "no WebGL warning in the launcher's output");
});
