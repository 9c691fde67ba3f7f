// The player's data is for this account alone. After a run the data folder and the cache
// folder the launcher names are 0700, made so on a first start or tightened from 0755 on a
// later one, with nothing removed; a folder that cannot be made private is said in one
// line on standard error and the launcher still starts.
import assert from "node:assert/strict";
import { chmodSync, mkdirSync, readdirSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree, until } from "../harness/launcher.mjs";
import { startPeer } from "../harness/peer.mjs";

const IDENTIFIER = "com.tarnwick.Launcher";
const WARNING = /^warning: other accounts on this computer may be able to read the launcher's data: /;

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
    const env = { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: dataHome };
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
});
