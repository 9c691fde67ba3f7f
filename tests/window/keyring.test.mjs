// The remembered password and the desktop keyring, in the real window on the private
// session bus of run_window_tests.sh: without a keyring the record stays version 1; with an
// unlocked gnome-keyring it becomes version 2 and the data folder alone no longer opens to
// the password; a keyring that never answers holds the gate back no longer than the
// request time-out.
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import { cpSync, mkdirSync, readdirSync, readFileSync, statSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree, until } from "../harness/launcher.mjs";
import { startPeer } from "../harness/peer.mjs";

const LOGIN = "Gravik";
const PASSWORD = "пароль-7 keyring";
const TIMEOUT_MS = 3000;
// How long a screen may take to appear on a loaded machine, before any wait of the product.
const SHOWN_WITHIN_MS = 30000;
const AUTHORIZE = "POST /api/auth/authorize";
const SILENT_KEYRING = path.join(import.meta.dirname, "..", "harness", "silent_secrets.py");

// The service: a remembered session is never restored by try-authorize, so an automatic
// sign-in needs the remembered password.
function service() {
  return startPeer({
    "GET /api/auth/methods": () => ({
      body: [{ name: "std", displayName: "Стандарт", visible: true, features: [], details: null }],
    }),
    "POST /api/auth/try-authorize": () => ({ status: 401, body: { error: "no session" } }),
    "POST /api/auth/authorize": () => ({ body: { userUuid: "u-1" } }),
  });
}

function launcher(peer, dataHome) {
  return LauncherSession.start({
    env: {
      LAUNCHER_REST_API_BASE_URL: peer.baseUrl,
      LAUNCHER_REST_API_TIMEOUT_MS: String(TIMEOUT_MS),
      XDG_DATA_HOME: dataHome,
    },
  });
}

function passwordsSent(peer) {
  return peer.requests
    .filter((r) => `${r.method} ${r.path}` === AUTHORIZE)
    .map((r) => JSON.parse(r.body).password);
}

const storedRecord = (session) => session.script('return localStorage.getItem("launcher.vantr.password")');

// What secret-tool finds of the launcher's items on this bus (it prints the attributes on
// its error stream); throws when no keyring answers.
function keyringItems() {
  const found = spawnSync("secret-tool", ["search", "--all", "application", "com.tarnwick.Launcher"], {
    encoding: "utf8",
    timeout: 10000,
  });
  if (found.status !== 0 && found.stdout === "") throw new Error(`secret-tool: ${found.stderr}`);
  return found.stdout + found.stderr;
}

// The login gate's field, once shown.
async function field(session, selector) {
  const element = await until(() => session.script("return document.querySelector(arguments[0])", [selector]),
    `the field ${selector}`, SHOWN_WITHIN_MS);
  return Object.values(element)[0];
}

async function clickBySelector(session, selector) {
  await until(
    () => session.script("const e = document.querySelector(arguments[0]); e?.click(); return Boolean(e);", [selector]),
    `the element ${selector}`,
    SHOWN_WITHIN_MS,
  );
}

// As a player does it: login, password, "Запомнить" on, "Войти".
async function signInRemembered(session) {
  await session.command("POST", `/element/${await field(session, "#username")}/value`, { text: LOGIN });
  await session.command("POST", `/element/${await field(session, "#password")}/value`, { text: PASSWORD });
  await clickBySelector(session, '[aria-label="Сохранить пропуск"][aria-checked="false"]');
  await clickBySelector(session, 'button[type="submit"]');
}

// The registry is shown: the sign-in, manual or automatic, went through.
async function signedIn(session) {
  try {
    await until(() => session.script('return document.body.textContent.includes("Личные дела")'), "the registry", SHOWN_WITHIN_MS);
  } catch (error) {
    const text = await session.script("return document.body.innerText").catch(() => "");
    throw new Error(`${error.message}; the page shows: ${text}`);
  }
}

// The gate with the remembered login in its field and the password field as given, after
// the product's own waits of `heldBackMs` at most.
async function gateShows(session, password, heldBackMs = 0) {
  try {
    await until(
      () =>
        session.script(
          `const login = document.querySelector("#username"), pass = document.querySelector("#password");
           return Boolean(login && pass) && login.value === arguments[0] && pass.value === arguments[1];`,
          [LOGIN, password],
        ),
      `the gate with ${LOGIN} and ${password ? "the password" : "no password"}`,
      SHOWN_WITHIN_MS + heldBackMs,
    );
  } catch (error) {
    const seen = await session
      .script(`return [document.querySelector("#username")?.value, document.querySelector("#password")?.value.length,
                       performance.now(), document.body.innerText.slice(0, 400)]`)
      .catch((failure) => String(failure));
    throw new Error(`${error.message}; the page shows: ${JSON.stringify(seen)}`);
  }
}

// Every file under `dir`.
function filesUnder(dir) {
  return readdirSync(dir, { recursive: true })
    .map((name) => path.join(dir, name))
    .filter((file) => statSync(file, { throwIfNoEntry: false })?.isFile());
}

// A process started for the test, ended by its id.
/**
 * @param {string} command
 * @param {string[]} args
 * @param {{ env?: Record<string, string>, input?: string }} [options]
 */
function startHelper(command, args, { env = {}, input } = {}) {
  const child = spawn(command, args, { env: { ...process.env, ...env }, stdio: ["pipe", "pipe", "inherit"] });
  if (input !== undefined) child.stdin.end(input);
  return child;
}

async function endHelper(child) {
  if (!child || child.exitCode !== null) return;
  child.kill("SIGTERM");
  await new Promise((resolve) => child.once("exit", resolve));
}

describe("the remembered password and the desktop keyring", { timeout: 600000 }, () => {
  let peer;
  const folders = [];
  const temp = (prefix) => {
    const dir = makeTempDir(prefix);
    folders.push(dir);
    return dir;
  };

  before(async () => {
    peer = await service();
  });

  after(async () => {
    await peer?.close();
    for (const dir of folders) await removeTree(dir);
  });

  test("without a keyring the record is version 1 and the next start signs in with it", async () => {
    const data = temp("data");
    let session = await launcher(peer, data);
    try {
      const answer = await session.invoke("keyring_load_vault_key");
      assert.match(answer.err?.text ?? "", /^keyring unavailable: /);
      await signInRemembered(session);
      await signedIn(session);
      assert.equal(JSON.parse(await until(() => storedRecord(session), "the record")).v, 1);
    } finally {
      await session.stop();
      session.cleanup();
    }
    const before = passwordsSent(peer).length;
    session = await launcher(peer, data);
    try {
      await signedIn(session);
      assert.deepEqual(passwordsSent(peer).slice(before), [PASSWORD]);
    } finally {
      await session.stop();
      session.cleanup();
    }
  });

  describe("with an unlocked keyring", () => {
    let keyring;
    let keyringHome;

    before(async () => {
      // gnome-keyring creates the login collection with this password and leaves it
      // unlocked; its files live in a private folder.
      keyringHome = temp("keyring");
      mkdirSync(path.join(keyringHome, "run"), { mode: 0o700 });
      keyring = startHelper("gnome-keyring-daemon", ["--foreground", "--unlock", "--components=secrets"], {
        env: {
          HOME: keyringHome,
          XDG_DATA_HOME: path.join(keyringHome, "data"),
          XDG_RUNTIME_DIR: path.join(keyringHome, "run"),
        },
        input: "keyring-test-password",
      });
      await until(() => {
        try {
          keyringItems();
          return true;
        } catch {
          return false;
        }
      }, "the keyring on the bus");
    });

    after(() => endHelper(keyring));

    test("sign-in with remember, restart, automatic sign-in; the data folder alone gives no password; off removes the key", async () => {
      const data = temp("data");
      let session = await launcher(peer, data);
      try {
        await signInRemembered(session);
        await signedIn(session);
        const record = await until(
          async () => {
            const text = await storedRecord(session);
            return text && JSON.parse(text).v === 2 && text;
          },
          "a version-2 record",
        );
        assert.deepEqual(Object.keys(JSON.parse(record)), ["v", "alg", "iv", "data"]);
        const items = keyringItems();
        assert.match(items, /label = TarnwickLauncher: key of the remembered password/);
        assert.match(items, new RegExp(`attribute.folder = ${path.join(data, "com.tarnwick.Launcher")}`));
      } finally {
        await session.stop();
        session.cleanup();
      }

      // Nothing in the data folder holds the password, in any of the encodings a page keeps.
      const needles = [Buffer.from(PASSWORD, "utf8"), Buffer.from(PASSWORD, "utf16le")];
      for (const file of filesUnder(data)) {
        const bytes = readFileSync(file);
        assert.ok(!needles.some((needle) => bytes.includes(needle)), `the password is in ${file}`);
      }
      const copy = temp("copy");
      cpSync(data, copy, { recursive: true });

      // The next start signs in by itself with the password from the keyring.
      let sent = passwordsSent(peer).length;
      session = await launcher(peer, data);
      try {
        await signedIn(session);
        assert.deepEqual(passwordsSent(peer).slice(sent), [PASSWORD]);
        // Back on the gate, "Запомнить" off: the key leaves the keyring, the record the page.
        await session.command("POST", "/actions", {
          actions: [{ type: "key", id: "keys", actions: [{ type: "keyDown", value: "\uE00C" }, { type: "keyUp", value: "\uE00C" }] }],
        });
        await gateShows(session, PASSWORD);
        await clickBySelector(session, '[aria-label="Сохранить пропуск"][aria-checked="true"]');
        await until(() => keyringItems() === "", "no item in the keyring");
        assert.equal(await storedRecord(session), null);
      } finally {
        await session.stop();
        session.cleanup();
      }

      // The copy of the data folder with the program, without this keyring: no password.
      await endHelper(keyring);
      sent = passwordsSent(peer).length;
      session = await launcher(peer, copy);
      try {
        await gateShows(session, "");
        assert.deepEqual(passwordsSent(peer).slice(sent), []);
      } finally {
        await session.stop();
        session.cleanup();
      }
    });
  });

  test("a keyring that never answers holds the gate back no longer than the time-out", async () => {
    const silent = startHelper("/usr/bin/python3", [SILENT_KEYRING]);
    try {
      await new Promise((resolve, reject) => {
        silent.stdout.once("data", resolve);
        silent.once("exit", () => reject(new Error("the silent keyring did not start")));
      });
      const data = temp("data");
      // A version-2 record from an earlier start whose keyring is now silent.
      let session = await launcher(peer, data);
      try {
        // "Запомнить" on and the login typed: the page saves the form on every change, the
        // boot's empty form first, and may do so after the field is shown. The stored login
        // is written by the save of the form's last state only, so once it is there no save
        // of the page follows, and the record written next stays.
        await clickBySelector(session, '[aria-label="Сохранить пропуск"][aria-checked="false"]');
        await session.command("POST", `/element/${await field(session, "#username")}/value`, { text: LOGIN });
        await until(
          async () => (await session.script('return localStorage.getItem("launcher.vantr.login")')) === LOGIN,
          "the page's save of the login",
        );
        await session.script(
          `localStorage.setItem("launcher.vantr.password", '{"v":2,"alg":"AES-GCM","iv":"AAAAAAAAAAAAAAAA","data":"AAAAAAAAAAAAAAAAAAAAAA=="}');`,
        );
        assert.deepEqual(await session.invoke("keyring_load_vault_key"), {
          err: { type: "string", text: `keyring unavailable: no answer within ${TIMEOUT_MS} ms` },
        });
      } finally {
        await session.stop();
        session.cleanup();
      }
      // The boot asks the silent keyring for the key once and shows the gate once the
      // launcher's time-out has answered for it (as it did above), with the login and
      // without the password.
      session = await launcher(peer, data);
      try {
        await gateShows(session, "", TIMEOUT_MS);
        assert.match(await storedRecord(session), /^\{"v":2,/, "the unopened record is kept");
      } finally {
        await session.stop();
        session.cleanup();
      }
    } finally {
      await endHelper(silent);
    }
  });
});
