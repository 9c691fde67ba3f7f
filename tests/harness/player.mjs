// What a player does in the launcher window, over a WebDriver session of the window
// tests: find what is on screen, click it, type, press keys, wait for a screen, take a
// screenshot, and audit the screen's accessibility with axe-core.
import { execFileSync } from "node:child_process";
import { copyFileSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { createRequire } from "node:module";
import path from "node:path";

import { Framebuffer, png as encodePng } from "./framebuffer.mjs";
import { until } from "./wait.mjs";

// A loaded machine can take seconds for one screen change; nothing here waits that long
// unless something is wrong.
export const PATIENCE_MS = 60000;

export const KEY = {
  ARROW_RIGHT: "\uE014",
  BACKSPACE: "\uE003",
  END: "\uE010",
  HOME: "\uE011",
};

// Finds the first shown element matching `selector` whose text contains `text` (when
// given); null when there is none. Runs in the page.
const FIND_SCRIPT = `
  const [selector, text] = arguments;
  const shown = (element) => {
    const box = element.getBoundingClientRect();
    return box.width > 0 && box.height > 0 && getComputedStyle(element).visibility !== "hidden";
  };
  const normal = (value) => value.replace(/\\s+/g, " ").trim();
  return [...document.querySelectorAll(selector)].find(
    (element) => shown(element) && (text === null || normal(element.textContent).includes(text)),
  ) ?? null;`;

// Errors after which a click was not delivered and may be tried again.
const RETRYABLE_CLICK = /element click intercepted|element not interactable|stale element reference|no such element/;

// Test tools come from the page's npm packages.
const fromPage = createRequire(path.join(import.meta.dirname, "..", "..", "ui", "package.json"));
const AXE_SOURCE = readFileSync(fromPage.resolve("axe-core/axe.min.js"), "utf8");
const { PNG } = fromPage("pngjs");

export class Player {
  // `screenshots`: folder for a picture of every screen. `published`: names of screens
  // whose picture is also copied to `publishDir` (when set).
  constructor(session, { screenshots, publishDir = null, published = [] }) {
    this.session = session;
    this.screenshots = screenshots;
    this.publishDir = publishDir;
    this.published = new Set(published);
    mkdirSync(screenshots, { recursive: true });
  }

  script(source, args = []) {
    return this.session.script(source, args);
  }

  // The element, once it is shown.
  async find(selector, { text = null, timeoutMs = PATIENCE_MS } = {}) {
    return until(
      () => this.script(FIND_SCRIPT, [selector, text]),
      `${selector}${text === null ? "" : ` with "${text}"`}`,
      timeoutMs,
    );
  }

  // Whether such an element is shown right now.
  async shows(selector, { text = null } = {}) {
    return (await this.script(FIND_SCRIPT, [selector, text])) !== null;
  }

  // A script's element reference: an object with the element's id as its one value.
  static elementId(element) {
    return Object.values(element)[0];
  }

  async #elementCommand(element, route, body = {}) {
    return this.session.command("POST", `/element/${Player.elementId(element)}${route}`, body);
  }

  // A click through the driver's pointer, as a player's mouse gives it. A click that did
  // not arrive (covered by a fading overlay, element replaced) is tried again.
  async click(selector, { text = null } = {}) {
    await until(
      async () => {
        const element = await this.find(selector, { text });
        try {
          await this.#elementCommand(element, "/click");
          return true;
        } catch (error) {
          if (RETRYABLE_CLICK.test(error.message)) return false;
          throw error;
        }
      },
      `a click on ${selector}`,
      PATIENCE_MS,
    );
  }

  // Key presses sent to the element (focused first by the driver).
  async keys(selector, text) {
    const element = await this.find(selector);
    await this.#elementCommand(element, "/value", { text });
  }

  // Replaces the text of an input: to its end, erase it key by key, type the new text.
  async typeOver(selector, text) {
    const old = await this.script("return document.querySelector(arguments[0]).value", [selector]);
    await this.keys(selector, `${KEY.END}${KEY.BACKSPACE.repeat(old.length)}${text}`);
    await until(
      () => this.script("return document.querySelector(arguments[0]).value === arguments[1]", [selector, text]),
      `${selector} to hold the typed text`,
      PATIENCE_MS,
    );
  }

  text(selector, { text = null } = {}) {
    return this.find(selector, { text }).then((element) =>
      this.script("return arguments[0].textContent.replace(/\\s+/g, ' ').trim()", [element]),
    );
  }

  attribute(selector, name) {
    return this.find(selector).then((element) =>
      this.script("return arguments[0].getAttribute(arguments[1])", [element, name]),
    );
  }

  // Waits for `check()` to be truthy, polling the page.
  waitFor(check, what, timeoutMs = PATIENCE_MS) {
    return until(check, what, timeoutMs);
  }

  // The screen with this caption, settled: one screen body, holding the screen's own
  // `content` (the body that leaves still shows at first under the new caption), fully
  // faded in.
  async screen({ caption, content }) {
    await until(
      () =>
        this.script(
          `const [caption, content] = arguments;
           const bodies = document.querySelectorAll(".screen-body");
           const shown = document.querySelector(".window-frame__caption");
           return bodies.length === 1 && bodies[0].querySelector(content) !== null &&
                  getComputedStyle(bodies[0]).opacity === "1" &&
                  shown !== null && shown.textContent === caption;`,
          [caption, content],
        ),
      `the screen "${caption}"`,
      PATIENCE_MS,
    );
  }

  // Resolves once the page's running transitions have ended (endless ones aside) and two
  // frames were drawn after that, so a picture shows the state the checks saw.
  async settled() {
    await this.session.command("POST", "/execute/async", {
      script: `const done = arguments[0];
        const ending = document.getAnimations().filter((animation) => {
          const timing = animation.effect && animation.effect.getComputedTiming();
          return animation.playState === "running" && timing && Number.isFinite(timing.endTime);
        });
        const limit = new Promise((resolve) => setTimeout(resolve, 5000));
        Promise.race([Promise.all(ending.map((animation) => animation.finished.catch(() => {}))), limit])
          .then(() => requestAnimationFrame(() => requestAnimationFrame(() => done(true))));`,
      args: [],
    });
  }

  // A picture of the window as it is now; kept under `name`.png.
  async screenshot(name) {
    await this.settled();
    const png = await this.windowPicture();
    const file = path.join(this.screenshots, `${name}.png`);
    writeFileSync(file, png);
    if (this.publishDir && this.published.has(name)) {
      mkdirSync(this.publishDir, { recursive: true });
      copyFileSync(file, path.join(this.publishDir, `${name}.png`));
    }
    return png;
  }

  // The window as the X server shows it, read from the screen file of the runner's Xvfb
  // (TARNWICK_FRAMEBUFFER): what a player sees. The driver's own picture is the fallback
  // where no screen file is kept; on a page painted without compositing it can wait for
  // ever for a frame WebKit does not send it.
  async windowPicture() {
    const screen = process.env.TARNWICK_FRAMEBUFFER;
    if (!screen) return Buffer.from(await this.session.command("GET", "/screenshot"), "base64");
    const rect = await this.session.command("GET", "/window/rect");
    const framebuffer = new Framebuffer(screen);
    try {
      const x = Math.max(0, Math.round(rect.x));
      const y = Math.max(0, Math.round(rect.y));
      const width = Math.min(Math.round(rect.width), framebuffer.width - x);
      const height = Math.min(Math.round(rect.height), framebuffer.height - y);
      return encodePng(framebuffer.grab({ x, y, width, height }));
    } finally {
      framebuffer.close();
    }
  }

  // One element as the screen shows it, read from the runner's Xvfb screen file
  // (TARNWICK_FRAMEBUFFER): {width, height, rgb} with packed RGB bytes. What the page's
  // scripts hold (a canvas's own pixels) may differ from what reaches the screen.
  async screenPixels(selector, { text = null } = {}) {
    const screen = process.env.TARNWICK_FRAMEBUFFER;
    if (!screen) throw new Error("TARNWICK_FRAMEBUFFER must name the screen file of the X server");
    const element = await this.find(selector, { text });
    const box = await this.script(
      `const box = arguments[0].getBoundingClientRect();
       return { x: box.x, y: box.y, width: box.width, height: box.height, scale: window.devicePixelRatio };`,
      [element],
    );
    if (box.scale !== 1) throw new Error(`screen pixels at a device pixel ratio of ${box.scale}`);
    const rect = await this.session.command("GET", "/window/rect");
    const framebuffer = new Framebuffer(screen);
    try {
      return framebuffer.grab({
        x: Math.round(rect.x + box.x),
        y: Math.round(rect.y + box.y),
        width: Math.round(box.width),
        height: Math.round(box.height),
      });
    } finally {
      framebuffer.close();
    }
  }

  // The pixels of one element as the window shows them, to compare two moments of an
  // animation. Cut from a picture of the whole window: the driver's element pictures
  // leave WebGL canvases blank.
  async elementPixels(selector) {
    const element = await this.find(selector);
    const box = await this.script(
      `const box = arguments[0].getBoundingClientRect();
       return { x: Math.round(box.x), y: Math.round(box.y), width: Math.round(box.width),
                height: Math.round(box.height), scale: window.devicePixelRatio };`,
      [element],
    );
    const png = PNG.sync.read(Buffer.from(await this.session.command("GET", "/screenshot"), "base64"));
    const rows = [];
    for (let y = box.y * box.scale; y < (box.y + box.height) * box.scale; y += 1) {
      const start = (y * png.width + box.x * box.scale) * 4;
      rows.push(png.data.subarray(start, start + box.width * box.scale * 4));
    }
    return Buffer.concat(rows);
  }

  // axe-core over the whole document. Runs in the background of the page and is polled,
  // so a slow audit never runs into the driver's request time-out. Returns the
  // violations of impact "serious" or "critical" that `exceptions` does not cover.
  async audit(name, exceptions = []) {
    const loaded = await this.script("return typeof window.axe === 'object'");
    if (!loaded) await this.script(`${AXE_SOURCE}; return true;`);
    await this.script(
      `window.__audit = null;
       window.axe.run(document, { resultTypes: ["violations"] }).then(
         (result) => { window.__audit = { violations: result.violations.map((violation) => ({
           id: violation.id, impact: violation.impact, help: violation.help,
           nodes: violation.nodes.map((node) => ({ target: node.target.join(" "),
                                                   summary: node.failureSummary })) })) }; },
         (error) => { window.__audit = { error: String(error) }; });
       return true;`,
    );
    const result = await until(() => this.script("return window.__audit"), `the audit of ${name}`, PATIENCE_MS * 2);
    if (result.error) throw new Error(`audit of ${name} failed: ${result.error}`);
    return result.violations
      .filter((violation) => violation.impact === "serious" || violation.impact === "critical")
      .map((violation) => ({
        ...violation,
        nodes: violation.nodes.filter(
          (node) => !exceptions.some((rule) => rule.id === violation.id && rule.covers(node.target)),
        ),
      }))
      .filter((violation) => violation.nodes.length > 0);
  }
}

// Signs in from the gate with the given login and password.
export async function signIn(player, { login, password }) {
  await player.find(".login-gate");
  await player.keys("input#username", login);
  await player.keys("input#password", password);
  await player.click("form.login-gate__form button[type=submit]");
}

// The text on the X server's clipboard, read as another desktop program would.
export function clipboardText() {
  return execFileSync("xclip", ["-o", "-selection", "clipboard"], { timeout: 10000, encoding: "utf8" });
}
