// The player's data is for this account alone, and the page keeps to its content policy.
// Folders: after a run the data folder and the cache folder the launcher names are 0700,
// made so on a first start or tightened from 0755 on a later one, with nothing removed; a
// folder that cannot be made private (a file or a link in its place, another account's
// folder) is said in one line on standard error, nothing behind it is changed, and the
// launcher still starts. Policy: it comes with the page; an inline script, eval, a frame,
// a plugin, an inline style sheet and a fetch() to another host are refused and reported.
import assert from "node:assert/strict";
import { chmodSync, chownSync, existsSync, mkdirSync, readdirSync, statSync, symlinkSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree, until } from "../harness/launcher.mjs";
import { startPeer } from "../harness/peer.mjs";

const IDENTIFIER = "com.tarnwick.Launcher";
const WARNING = /^warning: other accounts on this computer may be able to read the launcher's data: /;

const ONE_PIXEL_PNG = Buffer.from(
  "iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mP8z8BQDwAEhQGAhKmMIQAAAABJRU5ErkJggg==",
  "base64",
);

const modeOf = (file) => statSync(file).mode & 0o7777;
const octal = (mode) => `0${mode.toString(8)}`;

// Every entry under `dir`, with its mode, as "relative/path 0644".
function entriesUnder(dir) {
  const found = [];
  for (const entry of readdirSync(dir, { recursive: true })) {
    found.push(`${entry} ${octal(modeOf(path.join(dir, String(entry))))}`);
  }
  return found.sort();
}

function warningLines(stderr) {
  return stderr.split("\n").filter((line) => WARNING.test(line));
}

describe("the launcher's data folders", { timeout: 180000 }, () => {
  const home = makeTempDir("privacy");
  let peer;
  after(async () => {
    await peer?.close();
    await removeTree(home);
  });

  // One start and an orderly end, with something written to local storage on the way.
  async function runOnce(env, remember = "x") {
    const session = await LauncherSession.start({ env });
    let read;
    try {
      read = await session.script("return localStorage.getItem('privacy-probe');");
      await session.script("localStorage.setItem('privacy-probe', arguments[0]);", [remember]);
    } finally {
      await session.stop();
    }
    const { stderr } = session.output();
    session.cleanup();
    return { read, stderr };
  }

  test("a first start makes the data and cache folders 0700, parents too", async () => {
    peer = await startPeer();
    const dataHome = path.join(home, "fresh", "data");
    const cacheHome = path.join(home, "fresh", "cache");
    const env = { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: dataHome, XDG_CACHE_HOME: cacheHome };
    const { stderr } = await runOnce(env);
    const data = path.join(dataHome, IDENTIFIER);
    assert.equal(octal(modeOf(data)), "0700");
    assert.equal(octal(modeOf(path.join(data, "cache"))), "0700");
    assert.equal(octal(modeOf(dataHome)), "0700", "a missing base folder is made 0700");
    assert.deepEqual(warningLines(stderr), []);
    // WebKit wrote its local storage inside, where no other account can reach it; the
    // data home holds nothing else.
    const inside = entriesUnder(data);
    assert.ok(inside.some((entry) => entry.startsWith("localstorage")), inside.join("\n"));
    assert.deepEqual(readdirSync(dataHome), [IDENTIFIER]);
    // Nor does WebKit keep a cache of the launcher's under the cache home (what is there
    // belongs to the graphics and settings libraries).
    const cached = existsSync(cacheHome) ? readdirSync(cacheHome, { recursive: true }).map(String) : [];
    assert.deepEqual(cached.filter((entry) => /tarnwick|webkit|localstorage/i.test(entry)), [], cached.join("\n"));
  });

  test("a folder an earlier start left 0755 is tightened, and what it holds is kept", async () => {
    const dataHome = path.join(home, "earlier", "data");
    const env = { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: dataHome };
    await runOnce(env, "first run");
    const data = path.join(dataHome, IDENTIFIER);
    // As the launcher used to leave it: every folder 0755 and every file 0644.
    for (const entry of ["", ...readdirSync(data, { recursive: true }).map(String)]) {
      const file = path.join(data, entry);
      chmodSync(file, statSync(file).isDirectory() ? 0o755 : 0o644);
    }
    writeFileSync(path.join(data, "left-by-the-player.txt"), "kept");
    chmodSync(path.join(data, "left-by-the-player.txt"), 0o644);
    assert.equal(octal(modeOf(data)), "0755");

    const { read, stderr } = await runOnce(env, "second run");
    assert.equal(octal(modeOf(data)), "0700");
    assert.equal(octal(modeOf(path.join(data, "cache"))), "0700");
    assert.deepEqual(warningLines(stderr), []);
    // Nothing removed: the earlier run's local storage is still read, the player's file
    // is still there.
    assert.equal(read, "first run");
    assert.ok(entriesUnder(data).includes("left-by-the-player.txt 0644"));
  });

  test("a data folder that cannot be made private is said once and the launcher starts", async () => {
    // Something else where the folder belongs: neither it nor the cache inside can be made.
    const dataHome = path.join(home, "blocked", "data");
    mkdirSync(dataHome, { recursive: true });
    writeFileSync(path.join(dataHome, IDENTIFIER), "not a folder");
    const session = await LauncherSession.start({
      env: { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: dataHome },
    });
    try {
      await until(
        () => session.script("return document.getElementById('root').childElementCount > 0"),
        "the page to mount",
      );
      const lines = warningLines(session.output().stderr);
      assert.equal(lines.length, 1, session.output().stderr);
      assert.match(lines[0], new RegExp(`${IDENTIFIER} could not be made private \\(it is not a folder\\)`));
      assert.equal(statSync(path.join(dataHome, IDENTIFIER)).isFile(), true, "left as it was");
    } finally {
      await session.stop();
      session.cleanup();
    }
  });

  // What is in the data folder's place is judged as it is: a link is not followed, and
  // another account's folder is not this account's to change, whatever its modes.
  const placed = [
    {
      name: "a symbolic link to a 0755 folder",
      arrange(dataHome, folder) {
        const behind = path.join(dataHome, "behind-the-link");
        mkdirSync(behind);
        chmodSync(behind, 0o755);
        symlinkSync(behind, folder);
        return { reason: "it is a symbolic link", behind };
      },
    },
    {
      name: "another account's 0700 folder",
      needsRoot: true,
      arrange(dataHome, folder) {
        mkdirSync(folder, { mode: 0o700 });
        chownSync(folder, 65534, 65534);
        return { reason: "it belongs to another account", behind: folder };
      },
    },
  ];
  for (const { name, needsRoot, arrange } of placed) {
    test(`${name} in the data folder's place is said once and nothing behind it changes`, {
      skip: needsRoot && process.getuid?.() !== 0 ? "needs root to make a folder of another account" : false,
    }, async () => {
      const dataHome = path.join(home, `placed-${placed.findIndex((row) => row.name === name)}`);
      mkdirSync(dataHome, { recursive: true });
      const folder = path.join(dataHome, IDENTIFIER);
      const { reason, behind } = arrange(dataHome, folder);
      const before = `${octal(modeOf(behind))} ${statSync(behind).uid}`;
      const { stderr } = await runOnce({ LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: dataHome });
      const lines = warningLines(stderr);
      assert.equal(lines.length, 1, stderr);
      assert.ok(lines[0].includes(`${folder} could not be made private (${reason})`), lines[0]);
      assert.equal(`${octal(modeOf(behind))} ${statSync(behind).uid}`, before, "left as it was");
    });
  }
});

describe("the page's content policy", { timeout: 120000 }, () => {
  const home = makeTempDir("policy");
  let peer;
  let session;
  after(async () => {
    await session?.stop();
    session?.cleanup();
    await peer?.close();
    await removeTree(home);
  });

  test("is served with the page, and what it forbids is refused and reported", async () => {
    // A picture on the service's host, as skins and sector pictures are: allowed.
    peer = await startPeer({
      "GET /picture.png": () => ({ raw: ONE_PIXEL_PNG, contentType: "image/png" }),
    });
    session = await LauncherSession.start({
      env: { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: path.join(home, "data") },
    });
    const outcome = await session.command("POST", "/execute/async", {
      script: `const [pictureUrl, dataUrl, done] = arguments;
        const reported = [];
        let policy = null;
        document.addEventListener("securitypolicyviolation", (event) => {
          reported.push(event.effectiveDirective || event.violatedDirective);
          policy = event.originalPolicy;
        });
        window.__probeRan = [];
        const script = document.createElement("script");
        script.textContent = "window.__probeRan.push('inline script')";
        document.head.append(script);
        let evalRan = false;
        try { evalRan = (0, eval)("true"); } catch {}
        let functionRan = false;
        try { functionRan = new Function("return true")(); } catch {}
        const frame = document.createElement("iframe");
        frame.src = "vantr://localhost/";
        document.body.append(frame);
        const plugin = document.createElement("object");
        plugin.data = "/icon.png";
        plugin.type = "application/x-shockwave-flash";
        document.body.append(plugin);
        const sheet = document.createElement("style");
        sheet.textContent = "body { outline: 3px solid red }";
        document.head.append(sheet);
        const outlined = () => getComputedStyle(document.body).outlineStyle === "solid";
        const loaded = (src) => new Promise((resolve) => {
          const picture = new Image();
          picture.onload = () => resolve(picture.naturalWidth);
          picture.onerror = () => resolve(0);
          picture.src = src;
        });
        const pictures = Promise.all([loaded(pictureUrl), loaded(dataUrl)]);
        const header = fetch("/index.html").then((r) => r.headers.get("content-security-policy"));
        const elsewhere = fetch(pictureUrl).then(() => "fetched", () => "refused");
        Promise.all([pictures, header, elsewhere]).then(([widths, served, fetched]) => setTimeout(() => {
          frame.remove(); plugin.remove(); sheet.remove();
          done({ policy, served, fetched, ran: window.__probeRan, evalRan, functionRan,
                 outlined: outlined(), widths, reported: [...new Set(reported)].sort() });
        }, 500));`,
      args: [`${peer.baseUrl.replace(/\/api$/, "")}/picture.png`, `data:image/png;base64,${ONE_PIXEL_PNG.toString("base64")}`],
    });
    // The policy the violations name is the one the launcher serves with every file.
    assert.equal(outcome.policy, outcome.served);
    assert.match(outcome.policy, /script-src 'self';/);
    assert.match(outcome.policy, /object-src 'none'/);
    assert.match(outcome.policy, /base-uri 'none'/);
    assert.match(outcome.policy, /form-action 'none'/);
    assert.match(outcome.policy, /frame-src 'none'/);
    assert.deepEqual(outcome.ran, [], "the inline script did not run");
    assert.equal(outcome.evalRan, false, "eval is refused");
    assert.equal(outcome.functionRan, false, "new Function is refused");
    assert.equal(outcome.outlined, false, "the inline style sheet was not applied");
    assert.deepEqual(outcome.widths, [1, 1], "pictures over http and from data: addresses load");
    assert.equal(outcome.fetched, "refused", "fetch() reaches no other host");
    for (const directive of ["script-src", "frame-src", "object-src", "style-src", "connect-src"]) {
      assert.ok(
        outcome.reported.some((reported) => reported.startsWith(directive)),
        `a violation of ${directive} was reported: ${outcome.reported.join(", ")}`,
      );
    }
    assert.ok(!outcome.reported.some((directive) => directive.startsWith("img-src")), "no picture refused");
  });

  // The one screen the journey does not reach: the theme change's overlay, a chunk of its
  // own with the animated picture and the animation library's styles.
  test("the theme change plays under it with nothing refused", async () => {
    await until(() => session.script("return typeof window.toggleTheme === 'function'"), "the theme switch");
    const outcome = await session.command("POST", "/execute/async", {
      script: `const done = arguments[0];
        const reported = [];
        document.addEventListener("securitypolicyviolation", (event) =>
          reported.push(event.effectiveDirective + " " + event.blockedURI));
        const dark = document.documentElement.classList.contains("dark");
        window.toggleTheme();
        const started = Date.now();
        const look = () => {
          const figure = document.querySelector(".theme-transition__figure");
          if (figure && figure.complete && figure.naturalWidth > 0) {
            setTimeout(() => done({ reported, figure: figure.naturalWidth,
              changed: document.documentElement.classList.contains("dark") !== dark }), 1500);
          } else if (Date.now() - started > 10000) {
            done({ reported, figure: 0 });
          } else {
            setTimeout(look, 50);
          }
        };
        look();`,
      args: [],
    });
    assert.deepEqual(outcome.reported, []);
    assert.equal(outcome.figure, 600, "the overlay's picture was drawn");
    assert.equal(outcome.changed, true, "the theme changed");
  });
});
