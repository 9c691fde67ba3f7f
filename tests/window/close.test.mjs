// Closing the window: the exit requests to the service, their order, the second close, and
// the exit status; termination signals (a desktop logout) take the same way out.
import assert from "node:assert/strict";
import { describe, test } from "node:test";

import { LauncherSession, makeTempDir, until } from "../harness/launcher.mjs";
import { gate, startPeer } from "../harness/peer.mjs";

const USER_EXIT = "POST /api/auth/user-exit";
const SHUTDOWN = "POST /api/runtime/shutdown";

// A launcher against `peer`; requests wait long enough that only the program's own
// decisions, never its time-out, can end a held request.
async function launcher(peer) {
  return LauncherSession.start({
    env: {
      LAUNCHER_REST_API_BASE_URL: peer.baseUrl,
      LAUNCHER_REST_API_TIMEOUT_MS: "120000",
      XDG_DATA_HOME: makeTempDir("data"),
    },
  });
}

function exitPaths(peer) {
  return peer.paths().filter((p) => p === USER_EXIT || p === SHUTDOWN);
}

describe("closing the window", { timeout: 180000 }, () => {
  test("signs out, then shuts the service down, then ends with status 0", async () => {
    const userExit = gate();
    const peer = await startPeer({
      [USER_EXIT]: async () => {
        await userExit.opened;
        return { body: {} };
      },
    });
    const session = await launcher(peer);
    try {
      assert.deepEqual(await session.invoke("window_close"), { ok: null });
      await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
      // While the sign-out is held the window stays and the page still works.
      assert.equal(await session.script("return document.title"), "Вельдор Тарнвик");
      assert.equal(session.status(), null);
      assert.deepEqual(exitPaths(peer), [USER_EXIT], "shutdown waits for the sign-out");

      userExit.open();
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [USER_EXIT, SHUTDOWN]);
      const shutdown = peer.requests.find((r) => `${r.method} ${r.path}` === SHUTDOWN);
      assert.deepEqual({ body: shutdown.body, type: shutdown.contentType }, { body: "", type: null });
    } finally {
      await session.stop();
      session.cleanup();
      await peer.close();
    }
  });

  test("a remembered session sends only the shutdown", async () => {
    const peer = await startPeer();
    const session = await launcher(peer);
    try {
      // As a player does it: type a password, tick "Запомнить" on the gate, then the title
      // bar's close button. Clicked from script: the boot's notice may still lie over the gate.
      const click = (selector) =>
        until(
          () =>
            session.script(
              `const element = document.querySelector(arguments[0]);
               element?.click();
               return Boolean(element);`,
              [selector],
            ),
          `the element ${selector}`,
        );
      const password = await until(
        () => session.script('return document.querySelector("#password")'),
        "the password field",
      );
      await session.command("POST", `/element/${Object.values(password)[0]}/value`, { text: "secret" });
      await click('[aria-label="Сохранить пропуск"]');
      // The page stores the credentials first and tells the launcher right after, in the
      // same task; a later call through the page channel is delivered after that one.
      await until(
        () =>
          session.script(
            `return localStorage.getItem("launcher.vantr.remember") === "true" &&
               Boolean(localStorage.getItem("launcher.vantr.password"))`,
          ),
        "the remembered credentials to be stored",
      );
      // The click is made after the script has returned: the launcher may be gone before
      // the driver could answer a click made inside it.
      assert.equal(
        await session.script(
          `const close = document.querySelector('[aria-label="Закрыть окно"]');
           setTimeout(() => close.click(), 0);
           return Boolean(close);`,
        ).catch(() => true), // the launcher ended before the driver had the answer
        true,
      );
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [SHUTDOWN]);
    } finally {
      await session.stop();
      session.cleanup();
      await peer.close();
    }
  });

  test("a second close during a slow exit ends the launcher at once with status 0", async () => {
    const never = gate(); // the sign-out is never answered
    const peer = await startPeer({
      [USER_EXIT]: async () => {
        await never.opened;
        return { body: {} };
      },
    });
    const session = await launcher(peer);
    try {
      await session.fire("window_close");
      await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
      assert.equal(session.status(), null, "the first close is vetoed");
      await session.fire("window_close");
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [USER_EXIT], "the abandoned exit work sends nothing more");
    } finally {
      never.open();
      await session.stop();
      session.cleanup();
      await peer.close();
    }
  });
});

// A desktop logout or shutdown sends SIGTERM (a terminal SIGHUP or SIGINT): each counts as a
// close request.
describe("termination signals", { timeout: 180000 }, () => {
  test("SIGTERM runs the exit work with the window kept, then ends with status 0", async () => {
    const userExit = gate();
    const peer = await startPeer({
      [USER_EXIT]: async () => {
        await userExit.opened;
        return { body: {} };
      },
    });
    const session = await launcher(peer);
    try {
      process.kill(session.pid(), "SIGTERM");
      await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
      // The signal was taken, not obeyed at once: the window and the page are still there.
      assert.equal(await session.script("return document.title"), "Вельдор Тарнвик");
      assert.equal(session.status(), null);
      userExit.open();
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [USER_EXIT, SHUTDOWN]);
    } finally {
      await session.stop();
      session.cleanup();
      await peer.close();
    }
  });

  test("a second signal during a slow exit ends the launcher at once with status 0", async () => {
    const never = gate();
    const peer = await startPeer({
      [USER_EXIT]: async () => {
        await never.opened;
        return { body: {} };
      },
    });
    const session = await launcher(peer);
    try {
      process.kill(session.pid(), "SIGHUP");
      await peer.waitFor((requests) => requests.some((r) => `${r.method} ${r.path}` === USER_EXIT));
      assert.equal(session.status(), null, "the first signal starts the exit work");
      process.kill(session.pid(), "SIGINT");
      assert.equal(await session.exited(), 0);
      assert.deepEqual(exitPaths(peer), [USER_EXIT], "the abandoned exit work sends nothing more");
    } finally {
      never.open();
      await session.stop();
      session.cleanup();
      await peer.close();
    }
  });
});
