// Browser test harness: builds (or takes) the page, serves it from a small static
// server on loopback, launches Debian's chromium through playwright-core with a
// fresh profile, and injects a scripted fake of the host's page channel before
// any page script runs.
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, statSync } from "node:fs";
import { createServer, type Server } from "node:http";
import type { AddressInfo } from "node:net";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { extname, join, normalize, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

import { chromium, type BrowserContext, type Page } from "playwright-core";

export const UI_ROOT = fileURLToPath(new URL("../..", import.meta.url));

const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];

const CONTENT_TYPES: Record<string, string> = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".png": "image/png",
  ".gif": "image/gif",
  ".svg": "image/svg+xml",
  ".woff": "font/woff",
  ".woff2": "font/woff2",
  ".json": "application/json",
};

let builtDist: string | null = null;

// The page build to test: $UI_DIST when set, else one fresh build per test process.
export function pageDist(): string {
  if (process.env.UI_DIST) return resolve(process.env.UI_DIST);
  if (builtDist) return builtDist;
  // Rebuilt on each run into one place under node_modules, so no build litters /tmp.
  const out = join(UI_ROOT, "node_modules", ".cache", "tarnwick-browser-dist");
  execFileSync("npx", ["vite", "build", "--outDir", out, "--emptyOutDir", "--logLevel", "warn"], {
    cwd: UI_ROOT,
    // The test runner sets NODE_ENV=test, which would give a development build.
    env: { ...process.env, NODE_ENV: "production" },
    stdio: "inherit",
  });
  builtDist = out;
  return out;
}

export function screenshotDir(): string {
  const dir = resolve(process.env.SCREENSHOT_DIR ?? join(UI_ROOT, "test-results"));
  mkdirSync(dir, { recursive: true });
  return dir;
}

export type StaticServer = { url: string; close(): Promise<void> };

// Serves `root` like the window host does: unknown paths get the page shell.
export async function serveDir(root: string): Promise<StaticServer> {
  const base = resolve(root);
  const server: Server = createServer((request, response) => {
    const path = decodeURIComponent(new URL(request.url ?? "/", "http://x").pathname);
    let file = normalize(join(base, path));
    if (!file.startsWith(base + sep) || !isFile(file)) file = join(base, "index.html");
    response.writeHead(200, { "content-type": CONTENT_TYPES[extname(file)] ?? "application/octet-stream" });
    response.end(readFileSync(file));
  });
  await new Promise<void>((done) => server.listen(0, "127.0.0.1", done));
  const { port } = server.address() as AddressInfo;
  return {
    url: `http://127.0.0.1:${port}/`,
    close: () => new Promise<void>((done) => server.close(() => done())),
  };
}

function isFile(path: string): boolean {
  try {
    return statSync(path).isFile();
  } catch {
    return false;
  }
}

export type Browser = {
  context: BrowserContext;
  // The context's one tab. A second tab would be a background tab, where chromium
  // holds back animation frames.
  page(): Promise<Page>;
  close(): Promise<void>;
};

export async function launchBrowser(options: { reducedMotion?: boolean } = {}): Promise<Browser> {
  const profile = mkdtempSync(join(tmpdir(), "tarnwick-chromium-"));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM ?? "/usr/bin/chromium",
    args: CHROMIUM_ARGS,
    headless: true,
    viewport: { width: 900, height: 600 },
    reducedMotion: options.reducedMotion ? "reduce" : "no-preference",
  });
  return {
    context,
    page: async () => context.pages()[0] ?? context.newPage(),
    close: async () => {
      await context.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// One scripted answer of the fake page channel; `delayMs` holds the answer back.
export type ChannelAnswer = ({ value: unknown } | { error: string }) & { delayMs?: number };
// Command name -> answers in order; the last one repeats. Unscripted commands resolve null.
export type ChannelScript = Record<string, ChannelAnswer | ChannelAnswer[]>;
export type PageCall = { cmd: string; args: Record<string, unknown> };

export const ok = (value: unknown = null, delayMs?: number): ChannelAnswer => ({ value, delayMs });
export const fail = (error: string, delayMs?: number): ChannelAnswer => ({ error, delayMs });

// Installs the fake page channel in every page of the context, before page scripts run.
// Calls are kept in sessionStorage so they survive a reload within one tab.
export async function installFakeChannel(context: BrowserContext, script: ChannelScript): Promise<void> {
  await context.addInitScript((table: ChannelScript) => {
    const served: Record<string, number> = {};
    const record = (call: PageCall) => {
      const list = JSON.parse(sessionStorage.getItem("__channelCalls") ?? "[]") as PageCall[];
      list.push(call);
      sessionStorage.setItem("__channelCalls", JSON.stringify(list));
    };
    (window as unknown as { __VANTR_INTERNALS__: unknown }).__VANTR_INTERNALS__ = {
      invoke(cmd: string, args: Record<string, unknown> = {}) {
        record({ cmd, args: JSON.parse(JSON.stringify(args ?? {})) });
        const entry = table[cmd];
        if (entry === undefined) return Promise.resolve(null);
        const list = Array.isArray(entry) ? entry : [entry];
        const answer = list[Math.min(served[cmd] ?? 0, list.length - 1)];
        served[cmd] = (served[cmd] ?? 0) + 1;
        return new Promise((resolveCall, rejectCall) => {
          const settle = () => ("error" in answer ? rejectCall(answer.error) : resolveCall(answer.value));
          if (answer.delayMs) setTimeout(settle, answer.delayMs);
          else settle();
        });
      },
    };
  }, script);
}

// A remembered citizen "ada" whose boot signs in by itself to a registry of two profiles
// (none remembered, so the boot stays there): Ада wearing `ada`'s skin and cape, and Борис
// with neither. `more` adds answers or replaces these.
export async function installRememberedRegistry(
  context: BrowserContext,
  ada: { skin: string; cloakUrl?: string },
  more: ChannelScript = {},
): Promise<void> {
  await context.addInitScript(() => {
    localStorage.setItem("launcher.vantr.remember", "true");
    localStorage.setItem("launcher.vantr.login", "ada");
  });
  await installFakeChannel(context, {
    login_get_methods: ok([{ name: "std", displayName: "Стандартный вход", visible: true }]),
    login_try_authorize: ok({ uuid: "user-1" }),
    login_get_profiles_by_uuid: ok([
      { id: "p-ada", display_name: "Ада", ...ada },
      { id: "p-boris", display_name: "Борис" },
    ]),
    ...more,
  });
}

export async function channelCalls(page: Page): Promise<PageCall[]> {
  return page.evaluate(() => JSON.parse(sessionStorage.getItem("__channelCalls") ?? "[]"));
}

export async function clearChannelCalls(page: Page): Promise<void> {
  await page.evaluate(() => sessionStorage.removeItem("__channelCalls"));
}

type AxeResult = { violations: Array<{ id: string; impact: string; nodes: Array<{ target: unknown }> }> };

// Runs axe-core in the page; returns "rule [targets]" for each serious or critical fault.
export async function seriousAxeViolations(page: Page): Promise<string[]> {
  await page.addScriptTag({ path: createRequire(import.meta.url).resolve("axe-core/axe.min.js") });
  return page.evaluate(async () => {
    const axe = (window as unknown as { axe: { run(): Promise<AxeResult> } }).axe;
    const result = await axe.run();
    return result.violations
      .filter((v) => v.impact === "serious" || v.impact === "critical")
      .map((v) => `${v.id} ${JSON.stringify(v.nodes.map((n) => n.target))}`);
  });
}

// One computed style value per row: {"<selector> <property>": value}, for comparing with
// the design's table in one assertion. A selector that matches nothing reads "missing".
export type StyleRow = [selector: string, property: string];

export async function computedTable(page: Page, rows: StyleRow[]): Promise<Record<string, string>> {
  const values = await page.evaluate(
    (list) =>
      list.map(([selector, property]) => {
        const element = document.querySelector(selector);
        return element ? getComputedStyle(element).getPropertyValue(property) : "missing";
      }),
    rows,
  );
  return Object.fromEntries(rows.map(([selector, property], index) => [`${selector} ${property}`, values[index]]));
}

// The rows of a design table as {"<selector> <property>": value}.
export function designTable(rows: [selector: string, property: string, value: string][]): {
  rows: StyleRow[];
  expected: Record<string, string>;
} {
  return {
    rows: rows.map(([selector, property]) => [selector, property]),
    expected: Object.fromEntries(rows.map(([selector, property, value]) => [`${selector} ${property}`, value])),
  };
}
