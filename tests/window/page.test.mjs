// The real launcher window under Xvfb: the embedded page, the page channel, the access policy
// and the navigation lock, the opener, and the persistent profile.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync, writeFileSync, existsSync, chmodSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { execFileSync } from "node:child_process";

import { LauncherSession, makeTempDir, until } from "../harness/launcher.mjs";
import { descendantsOf, isRunning } from "../harness/process_tree.mjs";
import { startPeer } from "../harness/peer.mjs";

const SCREEN = { width: 1280, height: 800 }; // the Xvfb screen of run_window_tests.sh

// Real pointer input through the X server (XTest), as a user's mouse would give it.
function pointer(...args) {
  execFileSync("xdotool", args.map(String), { timeout: 10000 });
}

// Every opening tag of one kind in an HTML text, cut where a hashed file name starts.
function openingTags(html, name) {
  return [...html.matchAll(new RegExp(`<${name}\\b[^>]*>`, "g"))].map(([tag]) => tag.replace(/\/assets\/.*$/, "/assets/"));
}

describe("launcher window", { timeout: 120000 }, () => {
  let peer;
  let session;
  let home;
  let openedFile;

  before(async () => {
    peer = await startPeer({
      "GET /api/servers": () => ({ body: { servers: [{ id: "s-1", title: "Северный сектор" }] } }),
      "GET /api/runtime/settings": () => ({ status: 503, body: { error: "down" } }),
      "GET /foreign": () => ({
        raw: "<script>window.webkit.messageHandlers.tarnwick.postMessage('{\"cmd\":\"window_close\"}')</script>",
      }),
    });
    home = makeTempDir("home");
    // The desktop's handler for https: a program that writes the address it was given.
    openedFile = path.join(home, "opened.txt");
    const program = path.join(home, "record-url.sh");
    writeFileSync(program, `#!/bin/sh\nprintf '%s\\n' "$1" >> '${openedFile}'\n`);
    chmodSync(program, 0o755);
    mkdirSync(path.join(home, "data", "applications"), { recursive: true });
    mkdirSync(path.join(home, "config"), { recursive: true });
    writeFileSync(
      path.join(home, "data", "applications", "tarnwick-test-browser.desktop"),
      `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${program} %u\nMimeType=x-scheme-handler/https;text/plain;\n`,
    );
    // Also the handler of plain text files, so a local file that got through would be seen.
    writeFileSync(
      path.join(home, "config", "mimeapps.list"),
      "[Default Applications]\nx-scheme-handler/https=tarnwick-test-browser.desktop\ntext/plain=tarnwick-test-browser.desktop\n",
    );
    session = await LauncherSession.start({
      env: {
        LAUNCHER_REST_API_BASE_URL: peer.baseUrl,
        XDG_DATA_HOME: path.join(home, "data"),
        XDG_CONFIG_HOME: path.join(home, "config"),
      },
    });
  });

  after(async () => {
    await session?.stop();
    session?.cleanup();
    await peer?.close();
  });

  test("shows the embedded page shell at the application origin", async () => {
    // The document is complete before React's first render has filled the root.
    await until(
      () => session.script(`return document.getElementById("root")?.childElementCount > 0`),
      "the page's module script to mount the root",
    );
    const page = await session.script(`return {
      href: location.href, title: document.title, lang: document.documentElement.lang,
      mounted: document.getElementById("root").childElementCount > 0,
      moduleScripts: [...document.querySelectorAll('script[type=module]')].map((s) => s.src) }`);
    assert.equal(page.href, "vantr://localhost/");
    assert.equal(page.title, "Вельдор Тарнвик");
    assert.equal(page.lang, "ru");
    assert.ok(page.mounted, "the page's module script ran and mounted the root");

    const served = await session.command("POST", "/execute/async", {
      script: `const done = arguments[0];
        const get = async (p) => { const r = await fetch(p);
          return { status: r.status, type: r.headers.get("content-type"), text: await r.text() }; };
        Promise.all([get("/login"), get("/"), get(document.querySelector("script[type=module]").src)])
          .then(done, (e) => done(String(e)));`,
      args: [],
    });
    const [login, root, script] = served;
    assert.equal(login.type, "text/html");
    assert.equal(login.text, root.text, "an unknown path receives the page shell");
    // The shell as served: one module script and one stylesheet, both in cross-origin
    // mode, no inline script or style, and a body holding only the empty root.
    assert.deepEqual(openingTags(root.text, "script"), ['<script type="module" crossorigin src="/assets/'], root.text);
    assert.deepEqual(openingTags(root.text, "link"), ['<link rel="stylesheet" crossorigin href="/assets/'], root.text);
    assert.deepEqual(openingTags(root.text, "style"), [], root.text);
    assert.match(root.text, /<body>\s*<div id="root"><\/div>\s*<\/body>/);
    assert.equal(script.type, "text/javascript");
    assert.equal(script.status, 200);
  });

  test("opens 900 x 600, centred, without a frame", async () => {
    const rect = await session.command("GET", "/window/rect");
    assert.deepEqual(
      { width: rect.width, height: rect.height },
      { width: 900, height: 600 },
    );
    assert.equal(rect.x, (SCREEN.width - 900) / 2);
    assert.equal(rect.y, (SCREEN.height - 600) / 2);
    const screenshot = Buffer.from(await session.command("GET", "/screenshot"), "base64");
    assert.equal(screenshot.subarray(1, 4).toString(), "PNG");
    assert.equal(screenshot.readUInt32BE(16), 900); // IHDR width
    assert.equal(screenshot.readUInt32BE(20), 600); // IHDR height
    if (process.env.TARNWICK_SCREENSHOT) writeFileSync(process.env.TARNWICK_SCREENSHOT, screenshot);
  });

  // What a window manager reads: no decorations, and a size that cannot change. Xvfb runs
  // none, so the rectangle and the picture above cannot show it.
  test("asks the window manager for no frame and a fixed size", async () => {
    const ids = execFileSync("xdotool", ["search", "--all", "--onlyvisible", "--pid", String(session.pid()), "--name", "^Тарнвик$"], {
      encoding: "utf8",
    })
      .trim()
      .split("\n");
    assert.equal(ids.length, 1, `windows named Тарнвик: ${ids}`);
    const hints = execFileSync("xprop", ["-id", ids[0], "_MOTIF_WM_HINTS", "WM_NORMAL_HINTS"], { encoding: "utf8" });
    // flags, functions, decorations: the decorations field is given, and empty.
    const motif = /_MOTIF_WM_HINTS\(_MOTIF_WM_HINTS\) = (.*)/.exec(hints)?.[1].split(",").map((v) => Number(v.trim()));
    assert.ok(motif, hints);
    assert.ok((motif[0] & 2) !== 0, `decorations hinted: ${hints}`);
    assert.equal(motif[2], 0, hints);
    assert.match(hints, /minimum size: 900 by 600/);
    assert.match(hints, /maximum size: 900 by 600/);
  });

  test("page channel calls reach the service and settle with its answer or a plain text", async () => {
    assert.deepEqual(await session.invoke("login_fetch_servers"), {
      ok: { servers: [{ id: "s-1", title: "Северный сектор" }] },
    });
    assert.ok(peer.paths().includes("GET /api/servers"));

    const failed = await session.invoke("login_get_runtime_settings");
    assert.equal(failed.err?.type, "string");
    assert.match(failed.err.text, /^rest /);

    assert.deepEqual(await session.invoke("login_no_such_command", { payload: {} }), {
      err: { type: "string", text: "Command login_no_such_command not found" },
    });
  });

  test("host facility commands pass the access policy; window commands need none", async () => {
    /** @type {[string, object, object][]} */
    const table = [
      ["plugin:window|minimize", {}, { err: { type: "string", text: "Command plugin:window|minimize not allowed by ACL" } }],
      ["plugin:window|start_dragging", {}, { err: { type: "string", text: "Command plugin:window|start_dragging not allowed by ACL" } }],
      ["plugin:opener|open_url", { url: "file:///etc/passwd" }, { err: { type: "string", text: "Not allowed to open url file:///etc/passwd" } }],
      ["plugin:opener|open_url", { url: "https://example.com", with: "sh" }, { err: { type: "string", text: "Not allowed to open url https://example.com with sh" } }],
      ["window_start_dragging", {}, { ok: null }],
      ["window_minimize", { ignored: true }, { ok: null }],
    ];
    for (const [cmd, args, expected] of table) {
      assert.deepEqual(await session.invoke(cmd, args), expected, cmd);
    }
  });

  test("a drag started while the primary button is held moves the window", async () => {
    const start = await session.command("GET", "/window/rect");
    await session.script(`window.__clicks = 0;
      window.addEventListener("click", () => { window.__clicks += 1; });`);
    pointer("mousemove", start.x + 450, start.y + 20);
    pointer("mousedown", 1);
    assert.deepEqual(await session.invoke("window_start_dragging"), { ok: null });
    for (let step = 1; step <= 4; step += 1) {
      pointer("mousemove", start.x + 450 + step * 15, start.y + 20 + step * 10);
    }
    pointer("mouseup", 1);
    // The window follows the motions one by one: wait for the last of them, not the first
    // (under load the first read can land between two), then compare where it stopped.
    const target = { x: start.x + 60, y: start.y + 40 };
    let moved = start;
    await until(async () => {
      moved = await session.command("GET", "/window/rect");
      return moved.x === target.x && moved.y === target.y;
    }, "the window to follow the drag to its end").catch(() => {});
    assert.deepEqual({ x: moved.x, y: moved.y }, target);

    // Without a pressed button nothing moves and the next click still reaches the page.
    assert.deepEqual(await session.invoke("window_start_dragging"), { ok: null });
    await session.script("window.__clicks = 0;");
    pointer("mousemove", moved.x + 300, moved.y + 300);
    pointer("click", 1);
    await until(() => session.script("return window.__clicks === 1"), "the click to arrive");
    const after = await session.command("GET", "/window/rect");
    assert.deepEqual({ x: after.x, y: after.y }, { x: moved.x, y: moved.y });
  });

  test("the opener hands an allowed address to the desktop's handler", async () => {
    assert.deepEqual(
      await session.invoke("plugin:opener|open_url", { url: "https://example.com/auth/register?x=1" }),
      { ok: null },
    );
    await until(() => existsSync(openedFile), "the handler to run");
    assert.equal(readFileSync(openedFile, "utf8"), "https://example.com/auth/register?x=1\n");
  });

  test("a click on a link to a new window goes to the opener, not the web view", async () => {
    const link = (href) =>
      session.script(
        `const a = document.createElement("a");
         a.href = arguments[0]; a.target = "_blank"; a.textContent = "link";
         a.style = "position:fixed;left:10px;top:10px;z-index:99999;font-size:30px;background:#fff";
         document.querySelectorAll("a.test-link").forEach((old) => old.remove());
         a.className = "test-link";
         document.body.append(a);
         return a;`,
        [href],
      );
    const click = async (element) =>
      session.command("POST", `/element/${Object.values(element)[0]}/click`, {});

    // A file: address is never opened; the https click after it is.
    await click(await link("file:///etc/hostname"));
    await click(await link("https://example.com/community"));
    await until(
      () => existsSync(openedFile) && readFileSync(openedFile, "utf8").includes("/community"),
      "the link to be opened",
    );
    assert.ok(!readFileSync(openedFile, "utf8").includes("hostname"), readFileSync(openedFile, "utf8"));
    assert.equal(await session.script("return location.href"), "vantr://localhost/");
  });

  test("no other origin is loaded, in a frame or in the window, and no frame gets the page channel", async () => {
    const before = peer.requests.length;
    const frames = await session.command("POST", "/execute/async", {
      script: `const [foreign, done] = arguments;
        const own = document.createElement("iframe");
        own.src = "vantr://localhost/frame";
        own.onload = () => done({
          ownChannel: typeof own.contentWindow.__VANTR_INTERNALS__,
          pageHandlers: typeof (window.webkit && window.webkit.messageHandlers &&
                                window.webkit.messageHandlers.tarnwick),
        });
        const other = document.createElement("iframe");
        other.src = foreign;
        document.body.append(other, own);`,
      args: [`${peer.origin}/foreign`],
    });
    assert.deepEqual(frames, { ownChannel: "undefined", pageHandlers: "undefined" });

    await session.script("window.open(arguments[0]); location.href = arguments[0];", [
      `${peer.origin}/foreign`,
    ]);
    // A page channel call made afterwards reaches the peer; the refused loads never did.
    await session.invoke("login_fetch_servers");
    const later = peer.requests.slice(before).map((r) => `${r.method} ${r.path}`);
    assert.deepEqual(later, ["GET /api/servers"]);
    assert.equal(await session.script("return location.href"), "vantr://localhost/");
  });
});

describe("persistent profile", { timeout: 240000 }, () => {
  // Each start reads what the one before wrote right before its close, with no wait
  // between the write and the close: WebKit's network process commits local storage a
  // moment after a write, or as it ends, so the launcher must not end before it has.
  test("local storage written right before a close survives the restart", async () => {
    const peer = await startPeer();
    const home = makeTempDir("profile");
    const env = { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: home };
    let written = null;
    try {
      for (const round of [1, 2, 3]) {
        const session = await LauncherSession.start({ env });
        try {
          assert.equal(await session.script("return localStorage.getItem('tarnwick.test')"), written,
                       `round ${round}: what the last start wrote`);
          const launcher = session.pid();
          const helpers = descendantsOf(launcher).filter((p) => p.program.startsWith("WebKit"));
          assert.ok(helpers.some((p) => p.program === "WebKitNetworkProcess"), "the network process");
          written = `remembered-${process.pid}-${round}`;
          // Ends the way a user does: the close request, the exit work, then status 0.
          await session.script(
            `localStorage.setItem('tarnwick.test', arguments[0]);
             window.__VANTR_INTERNALS__.invoke("window_close").catch(() => {});`,
            [written],
          ).catch(() => {});
          // The moment the launcher has ended, its helpers have ended too: none is left
          // to write the page's data after it, or to be killed with the data unwritten.
          while (isRunning(launcher)) await new Promise((resolve) => setImmediate(resolve));
          assert.deepEqual(helpers.filter((p) => isRunning(p.pid)).map((p) => p.program), [],
                           `round ${round}: helpers still running after the launcher ended`);
          assert.equal(await session.exited(), 0);
        } finally {
          // A failure above must not leave the launcher running past the test.
          await session.stop();
          session.cleanup();
        }
      }
      assert.ok(existsSync(path.join(home, "com.tarnwick.Launcher")), "profile folder");
      const last = await LauncherSession.start({ env });
      try {
        assert.equal(await last.script("return localStorage.getItem('tarnwick.test')"), written);
      } finally {
        await last.stop();
        last.cleanup();
      }
    } finally {
      await peer.close();
    }
  });
});
