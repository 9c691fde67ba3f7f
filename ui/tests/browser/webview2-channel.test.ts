// The page channel as the Windows host injects it (src/host_win/web_view.cpp): the shared
// page_channel.js inside its drawing-path block, the WebView2 relay
// (page_channel_relay_webview2.js) and the link-click script, as one document script, in
// real chromium. No WebView2 runs here, so `window.chrome.webview` is the stand-in's script
// side: it records what the relay posts, and the test delivers the host's answers as
// WebView2 does, as "message" events whose data is the string the host posted.
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, expect, test } from "vitest";

import { launchBrowser, serveDir, UI_ROOT, type Browser, type StaticServer } from "./harness";

const SOURCES = join(UI_ROOT, "..", "src");

// The host's document script, put together as document_script() in web_view.cpp does.
function documentScript(): string {
  const read = (path: string) => readFileSync(join(SOURCES, path), "utf8");
  return (
    '{\nconst drawingPath = "gpu";\n' +
    read("host_gtk/page_channel.js") +
    "\n}\n" +
    read("host_win/page_channel_relay_webview2.js") +
    "\n" +
    read("host_gtk/link_click.js")
  );
}

// Before the host's script: what WebView2 gives every document, as the stand-in has it.
function standInWebView(): void {
  const listeners: Array<(event: { data: unknown }) => void> = [];
  const posted: unknown[] = [];
  const webview = {
    postMessage: (message: unknown) => posted.push(message),
    addEventListener: (type: string, listener: (event: { data: unknown }) => void) => {
      if (type === "message") listeners.push(listener);
    },
  };
  Object.assign(window, {
    chrome: { webview },
    __standin: { posted, deliver: (data: unknown) => listeners.forEach((listener) => listener({ data })) },
  });
}

type StandIn = { posted: unknown[]; deliver(data: unknown): void };

let folder: string;
let server: StaticServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  folder = mkdtempSync(join(tmpdir(), "tarnwick-webview2-channel-"));
  writeFileSync(
    join(folder, "index.html"),
    '<!doctype html><html><body><a id="out" href="https://example.com/x" target="_blank">out</a></body></html>',
  );
  server = await serveDir(folder);
  browser = await launchBrowser();
  await browser.context.addInitScript(standInWebView);
  await browser.context.addInitScript({ content: documentScript() });
  page = await browser.page();
  await page.goto(server.url);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  rmSync(folder, { recursive: true, force: true });
});

const posted = () => page.evaluate(() => (window as unknown as { __standin: StandIn }).__standin.posted.slice());

test("calls leave as numbered strings and settle with the host's numbered answers, in any order", async () => {
  await page.evaluate(() => {
    const internals = (window as unknown as { __VANTR_INTERNALS__: { invoke: (c: string, a?: unknown) => Promise<unknown> } })
      .__VANTR_INTERNALS__;
    const results: unknown[] = [];
    Object.assign(window, { __results: results });
    const settle = (index: number) => (promise: Promise<unknown>) =>
      promise.then(
        (value) => (results[index] = { value }),
        (error) => (results[index] = { error }),
      );
    settle(0)(internals.invoke("login_init"));
    settle(1)(internals.invoke("login_select_method", { payload: { methodName: "Тарнвик" } }));
    settle(2)(internals.invoke("no_such_command", {}));
  });
  const sent = (await posted()) as string[];
  expect(sent).toHaveLength(3);
  const calls = sent.map((text) => {
    expect(typeof text).toBe("string");
    const colon = text.indexOf(":");
    return { id: text.slice(0, colon), call: JSON.parse(text.slice(colon + 1)) };
  });
  expect(calls.map((c) => c.call)).toEqual([
    { cmd: "login_init", args: {} },
    { cmd: "login_select_method", args: { payload: { methodName: "Тарнвик" } } },
    { cmd: "no_such_command", args: {} },
  ]);
  expect(new Set(calls.map((c) => c.id)).size).toBe(3);

  // Answered out of order, with one answer for no call and one that is no string.
  await page.evaluate((ids: string[]) => {
    const standin = (window as unknown as { __standin: StandIn }).__standin;
    standin.deliver(`${ids[2]}:{"err":"Command no_such_command not found"}`);
    standin.deliver(`999:{"ok":"nobody asked"}`);
    standin.deliver({ id: ids[0], ok: "not a string" });
    standin.deliver(`${ids[1]}:{"ok":{"methodName":"\\u0422\\u0430\\u0440\\u043d\\u0432\\u0438\\u043a"}}`);
    standin.deliver(`${ids[0]}:{"ok":{"apiBaseUrl":"http://127.0.0.1:8080/api"}}`);
  }, calls.map((c) => c.id));
  await expect
    .poll(() => page.evaluate(() => (window as unknown as { __results: unknown[] }).__results.filter(Boolean).length))
    .toBe(3);
  expect(await page.evaluate(() => (window as unknown as { __results: unknown[] }).__results)).toEqual([
    { value: { apiBaseUrl: "http://127.0.0.1:8080/api" } },
    { value: { methodName: "Тарнвик" } },
    { error: "Command no_such_command not found" },
  ]);
});

test("the page is told the WebView2 drawing path, and a link for a new window goes to the opener", async () => {
  expect(await page.evaluate(() => (window as unknown as { __VANTR_INTERNALS__: { drawing: string } }).__VANTR_INTERNALS__.drawing)).toBe("gpu");
  const before = (await posted()).length;
  await page.click("#out");
  const sent = (await posted()) as string[];
  expect(sent).toHaveLength(before + 1);
  const last = sent[sent.length - 1];
  expect(JSON.parse(last.slice(last.indexOf(":") + 1))).toEqual({
    cmd: "plugin:opener|open_url",
    args: { url: "https://example.com/x" },
  });
  expect(page.url()).toBe(server.url);
});
