// The drawing path's variables are for the web engine alone. The launcher adds them to its
// environment for its web process (here LP_NUM_THREADS, with the path forced to the CPU);
// the programs it starts for the player, the desktop's handler of an address and a browser
// named by the page, get the environment the player started the launcher with: the
// player's own values stay, the launcher's do not reach them.
import assert from "node:assert/strict";
import { chmodSync, existsSync, mkdirSync, readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree, until } from "../harness/launcher.mjs";
import { descendantsOf } from "../harness/process_tree.mjs";
import { startPeer } from "../harness/peer.mjs";

// What the player set before starting the launcher: a switch of WebKit's the launcher
// would otherwise leave alone, and one of the player's own.
const PLAYERS = { WEBKIT_DISABLE_DMABUF_RENDERER: "0", TARNWICK_TEST_PLAYERS_OWN: "kept" };

// "NAME=value" entries (apart by NUL or by line) as { NAME: value }.
function environmentOf(text, separator) {
  const found = {};
  for (const entry of text.split(separator)) {
    const equals = entry.indexOf("=");
    if (equals > 0) found[entry.slice(0, equals)] = entry.slice(equals + 1);
  }
  return found;
}

function picked(environment) {
  const names = ["LP_NUM_THREADS", ...Object.keys(PLAYERS)];
  return Object.fromEntries(names.map((name) => [name, environment[name] ?? null]));
}

describe("the drawing path's variables", { timeout: 120000 }, () => {
  const home = makeTempDir("environment");
  let peer;
  let session;
  // Where each stand-in program writes the environment it was started with.
  const recorded = (name) => path.join(home, `${name}.env`);

  before(async () => {
    peer = await startPeer();
    // A stand-in browser: writes its environment, one variable a line (no value here holds
    // a line break), to the file its first word names.
    const program = path.join(home, "record-environment.sh");
    writeFileSync(program, `#!/bin/sh\nenv > '${home}'/"$1.env.part" && mv '${home}'/"$1.env.part" '${home}'/"$1.env"\n`);
    chmodSync(program, 0o755);
    // The desktop's https handler, and "firefox" where the opener looks for it (PATH).
    mkdirSync(path.join(home, "data", "applications"), { recursive: true });
    mkdirSync(path.join(home, "config"), { recursive: true });
    writeFileSync(
      path.join(home, "data", "applications", "tarnwick-test-recorder.desktop"),
      `[Desktop Entry]\nType=Application\nName=Recorder\nExec=${program} handler %u\nMimeType=x-scheme-handler/https;\n`,
    );
    writeFileSync(
      path.join(home, "config", "mimeapps.list"),
      "[Default Applications]\nx-scheme-handler/https=tarnwick-test-recorder.desktop\n",
    );
    mkdirSync(path.join(home, "bin"));
    writeFileSync(path.join(home, "bin", "firefox"), `#!/bin/sh\nexec ${program} firefox "$@"\n`);
    chmodSync(path.join(home, "bin", "firefox"), 0o755);

    // The player left LP_NUM_THREADS unset: whatever this test was started with is not
    // the player's.
    delete process.env.LP_NUM_THREADS;
    session = await LauncherSession.start({
      env: {
        ...PLAYERS,
        LAUNCHER_REST_API_BASE_URL: peer.baseUrl,
        TARNWICK_RENDERING: "cpu",
        XDG_DATA_HOME: path.join(home, "data"),
        XDG_CONFIG_HOME: path.join(home, "config"),
        PATH: `${path.join(home, "bin")}:${process.env.PATH}`,
      },
    });
  });

  after(async () => {
    await session?.stop();
    session?.cleanup();
    await peer?.close();
    await removeTree(home);
  });

  test("reach the web process, beside the player's own", async () => {
    const web = await until(
      () => descendantsOf(session.pid()).find(({ program }) => program === "WebKitWebProcess"),
      "the web process",
    );
    const environment = environmentOf(readFileSync(`/proc/${web.pid}/environ`, "utf8"), "\0");
    assert.deepEqual(picked(environment), { LP_NUM_THREADS: "1", ...PLAYERS });
  });

  for (const { name, args } of [
    { name: "handler", args: { url: "https://example.com/" } },
    { name: "firefox", args: { url: "https://example.com/", with: "firefox" } },
  ]) {
    test(`do not reach the ${name === "handler" ? "desktop's https handler" : "browser the page names"}, the player's own do`, async () => {
      assert.deepEqual(await session.invoke("plugin:opener|open_url", args), { ok: null });
      await until(() => existsSync(recorded(name)), `the ${name} to run`);
      const environment = environmentOf(readFileSync(recorded(name), "utf8"), "\n");
      assert.deepEqual(picked(environment), { LP_NUM_THREADS: null, ...PLAYERS });
      assert.equal(environment.XDG_DATA_HOME, path.join(home, "data"), "the rest of the environment is there");
    });
  }
});
