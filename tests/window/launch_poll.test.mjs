// The launch-state poll of the real window against a slow service: while one
// GET /runtime/launch/state is unanswered no second one is sent, also when the player
// leaves the progress screen and launches again while an answer is out, and the gauge
// only ever moves forward. Then the journal against a log that grows, has a line
// rewritten and starts anew: it shows exactly the service's log each time, though polls
// after the first bring only the entries the page does not hold.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { PATIENCE_MS, Player, signIn } from "../harness/player.mjs";
import { SELECT } from "../harness/screens.mjs";
import { LauncherSession, makeTempDir, removeTree, sleep, until } from "../harness/launcher.mjs";
import { gate, startPeer } from "../harness/peer.mjs";

const STATE = "/api/runtime/launch/state";
// Far longer than the 450 ms poll period.
const ANSWER_MS = 2000;
const SECTOR = { uuid: "s-1", title: "Северный сектор", minecraftVersion: "1.21" };

const isStatePoll = (record) => record.method === "GET" && record.path === STATE;
// On a loaded machine the window draws a few frames a second and a screen change can take
// many seconds: wait long for what must come.
const LONG_MS = PATIENCE_MS * 3;

// A service that signs "ada" in to one profile and offers one sector; `stateRoute` answers
// the launch-state polls.
function startService(stateRoute) {
  return startPeer({
    "GET /api/auth/methods": () => ({
      body: [{ name: "password", displayName: "Пароль", visible: true, features: [], details: null }],
    }),
    "POST /api/auth/authorize": () => ({ body: { uuid: "u-1" } }),
    "GET /api/profiles/by-uuid/u-1": () => ({ body: [{ id: "p-1", name: "Ада" }] }),
    "GET /api/servers": () => ({ body: [SECTOR] }),
    [`GET /api/servers/by-uuid/${SECTOR.uuid}`]: () => ({ body: SECTOR }),
    [`GET ${STATE}`]: stateRoute,
  });
}

// A launcher window on `peer` with a data folder of its own, and a player for it.
async function openWindow(peer, name) {
  const home = makeTempDir(name);
  let session;
  try {
    session = await LauncherSession.start({
      env: { LAUNCHER_REST_API_BASE_URL: peer.baseUrl, XDG_DATA_HOME: home, XDG_CACHE_HOME: home, XDG_CONFIG_HOME: home },
    });
  } catch (error) {
    await removeTree(home);
    throw error;
  }
  return { home, session, player: new Player(session, { screenshots: makeTempDir(`${name}-screens`) }) };
}

async function closeWindow(opened, peer) {
  await opened?.session.stop();
  opened?.session.cleanup();
  await peer?.close();
  if (opened) {
    await removeTree(opened.home);
    await removeTree(opened.player.screenshots);
  }
}

// A loaded machine can hold a script call past the driver's time-out while the page
// starts: ask again.
function untilGate(session) {
  return until(
    () => session.script("return document.querySelector('.login-gate') !== null").catch(() => false),
    "the login gate",
    LONG_MS,
  );
}

// Presses a button once it is shown.
async function pressWhenShown(player, selector, options = {}) {
  await player.find(selector, { ...options, timeoutMs: LONG_MS });
  await player.click(selector, options);
}

describe("launch-state polling against a slow service", { timeout: 900000 }, () => {
  let peer;
  let opened = null;
  let session;
  let player;
  // For every launch-state request, in order of arrival: how many earlier ones were still
  // unanswered when it arrived.
  const outAtArrival = [];
  // While set, launch-state answers also wait for the test to open it.
  let hold = null;

  before(async () => {
    peer = await startService(async (record) => {
      const polls = peer.requests.filter(isStatePoll);
      outAtArrival.push(polls.filter((earlier) => earlier !== record && !earlier.answered).length);
      const answer = polls.indexOf(record) + 1;
      await Promise.all([sleep(ANSWER_MS), hold?.opened]);
      // Each answer further on than the one before (and than the 6 shown before the first).
      return {
        body: {
          status: "running",
          debugEnabled: false,
          stage: "download",
          totalDownload: 1000,
          currentDownload: Math.min(1000, 100 * answer),
          speedMbps: 1,
          canTerminate: true,
          logs: [],
        },
      };
    });
    opened = await openWindow(peer, "launch-poll");
    ({ session, player } = opened);
  });

  after(() => closeWindow(opened, peer));

  const statePolls = () => peer.requests.filter(isStatePoll);
  const launches = () => peer.requests.filter((r) => r.method === "POST" && r.path === "/api/runtime/launch");
  const gauge = () =>
    player.script("const g = document.querySelector(arguments[0]); return g && Number(g.getAttribute('aria-valuenow'));", [
      SELECT.gauge,
    ]);

  const press = (selector, options) => pressWhenShown(player, selector, options);

  // The gauge's values while `count` more launch-state requests arrive.
  async function watchGauge(count) {
    const seen = [];
    const target = statePolls().length + count;
    while (statePolls().length < target) {
      const value = await gauge();
      if (value !== null) seen.push(value);
      await sleep(100);
    }
    return seen;
  }

  test("one request is out at a time on the progress screen, and the gauge only rises", async () => {
    await untilGate(session);
    await signIn(player, { login: "ada", password: "secret" });
    await press(".server-route", { text: SECTOR.title });
    await press(SELECT.openCockpit);
    await press(SELECT.play);
    await peer.waitFor(() => launches().length === 1, LONG_MS);
    await player.find(SELECT.gauge, { timeoutMs: LONG_MS });

    const seen = await watchGauge(4);
    assert.deepEqual(outAtArrival, outAtArrival.map(() => 0), `requests out when each poll arrived: ${outAtArrival}`);
    assert.ok(seen.length > 0, "the gauge was read");
    assert.deepEqual(seen, [...seen].sort((a, b) => a - b), `the gauge went back: ${seen}`);
    assert.ok(seen.at(-1) > 0, `answers reached the gauge: ${seen}`);
  });

  test("leaving and launching again while an answer is out sends no second request", async () => {
    // Held: the first request that arrives from now on, until the test opens the gate.
    hold = gate();
    const earlier = statePolls().length;
    await peer.waitFor(() => statePolls().length > earlier, LONG_MS);
    const before = statePolls().length;
    await press(SELECT.back);
    await press(SELECT.play);
    await peer.waitFor(() => launches().length === 2, LONG_MS);
    // Several ticks of the new loop's timer pass while the old answer is still out.
    await sleep(1500);
    assert.equal(statePolls().length, before, "no poll is sent while one is out");

    hold.open();
    hold = null;
    await peer.waitFor(() => statePolls().length >= before + 2, LONG_MS);
    assert.deepEqual(outAtArrival, outAtArrival.map(() => 0), `requests out when each poll arrived: ${outAtArrival}`);
  });
});

// Polls after the first bring only the log entries the page does not hold yet; the
// journal must still show exactly the service's log, whichever way it changes.
describe("the journal against a log that grows, changes and starts anew", { timeout: 900000 }, () => {
  let peer;
  let opened = null;
  let session;
  let player;
  let logs = [];

  before(async () => {
    peer = await startService(() => ({
      body: { status: "running", debugEnabled: true, stage: "download", canTerminate: true, logs },
    }));
    opened = await openWindow(peer, "launch-log");
    ({ session, player } = opened);
  });

  after(() => closeWindow(opened, peer));

  const lines = (from, to) => Array.from({ length: to - from + 1 }, (_, i) => `[Server thread/INFO]: line ${from + i}`);
  // The journal shows the newest 26 lines.
  async function journalShows(expected, what) {
    const wanted = expected.slice(-26).join("\n");
    let shown = null;
    try {
      await until(async () => {
        shown = await player.script("return document.querySelector(arguments[0])?.textContent ?? null", [SELECT.journalLog]);
        return shown === wanted;
      }, what, LONG_MS);
    } catch (error) {
      assert.equal(shown, wanted, `${what}: ${error.message}`);
    }
  }

  test("the journal shows the service's log after each change", async () => {
    await untilGate(session);
    await signIn(player, { login: "ada", password: "secret" });
    await pressWhenShown(player, ".server-route", { text: SECTOR.title });
    await pressWhenShown(player, SELECT.openCockpit);
    await pressWhenShown(player, SELECT.play);
    logs = lines(1, 40);
    await journalShows(logs, "the first 40 lines");
    logs = lines(1, 70);
    await journalShows(logs, "30 lines added");
    logs = lines(1, 70).map((line, i) => (i === 60 ? "[Server thread/WARN]: line 61 rewritten" : line));
    await journalShows(logs, "a line in the middle rewritten");
    logs = [...logs, ...lines(71, 75)];
    await journalShows(logs, "5 lines added after the rewrite");
    logs = ["Launch requested", "[Server thread/INFO]: a new launch"];
    await journalShows(["[INFO] Запрошена активация сектора", "[Server thread/INFO]: a new launch"], "a new, shorter log");
  });
});
