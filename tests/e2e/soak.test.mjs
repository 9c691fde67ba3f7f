// A long launch in the real window against the development service: signed in, debug
// mode on, a sector launched; the progress screen's gauge through the download, then the
// journal while the game runs and its log grows to 50 000 lines. Every minute the page
// must answer a script and react to the player (scroll the journal away from the newest
// line and back, copy it), and the web process's memory is sampled. Fails on a hang (no
// answer within HANG_MS, a bound for a stuck page, not a speed target) or when memory
// after the first minute grows past MEMORY_GROWTH_LIMIT times it (the target soak-memory of
// docs/RELIABILITY.md), for the web process or the whole process tree. The series is
// written as JSON.
//
//   TARNWICK_SOAK_MINUTES   how long the journal is watched (default 30)
//   TARNWICK_SOAK_REPORT    where the JSON goes (default soak-journal.json here)
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { after, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree, sleep, until } from "../harness/launcher.mjs";
import { DevService, launcherEnv } from "../harness/devservice.mjs";
import { KEY, Player, signIn } from "../harness/player.mjs";
import { SCREEN, SELECT } from "../harness/screens.mjs";
import { processTree } from "../harness/process_tree.mjs";
import { DEMO, sectorTitled } from "../harness/world.mjs";

const MINUTES = Number(process.env.TARNWICK_SOAK_MINUTES || 30);
if (!(MINUTES >= 2)) throw new Error("TARNWICK_SOAK_MINUTES must be 2 or more");
const REPORT = path.resolve(process.env.TARNWICK_SOAK_REPORT || "soak-journal.json");
const TARGET_LINES = 50000;
// A page that takes this long to answer is stuck; a slow one is not failed here.
const HANG_MS = 30000;
// PSS peak after the first minute against the first minute. The page holds the log it
// polls once (each poll brings only the new entries), so growth beyond this is a leak.
const MEMORY_GROWTH_LIMIT = 1.3;

const BOREALIS = sectorTitled("Бореалис");

// The game's steady lines end with "tick N", N = 100 + 7 × their index: the number of
// steady lines up to one of them.
function steadyLinesUpTo(line) {
  const match = / tick (\d+)(\x1b\[0m)?$/.exec(line ?? "");
  return match ? (Number(match[1]) - 100) / 7 + 1 : 0;
}

// "GET /api/runtime/launch/state 200 12.3 ms"
const POLL_LINE = /^GET \/api\/runtime\/launch\/state (\d{3}) ([\d.]+) ms/;

// The clipboard as another desktop program reads it; the whole journal is megabytes.
function clipboardText() {
  return execFileSync("xclip", ["-o", "-selection", "clipboard"], {
    timeout: 10000,
    encoding: "utf8",
    maxBuffer: 256 * 1024 * 1024,
  });
}

function median(values) {
  if (values.length === 0) return null;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.floor(sorted.length / 2)];
}

// Times `action`; a hang past HANG_MS fails the soak, saying what `seen()` last saw.
async function timed(what, action, seen = () => "") {
  const started = Date.now();
  let timer;
  const hang = new Promise((_, reject) => {
    timer = setTimeout(
      () => reject(new Error(`the page hung: no ${what} within ${HANG_MS} ms ${seen()}`.trim())),
      HANG_MS,
    );
  });
  try {
    const value = await Promise.race([action(), hang]);
    return { value, ms: Date.now() - started };
  } finally {
    clearTimeout(timer);
  }
}

// Presses `key` on the journal until `reached()`, again every two seconds, as a player
// would when a press is lost: a poll that lands during the scroll animation puts the
// newest line back in view. Returns the number of presses.
async function pressUntil(player, key, reached) {
  for (let presses = 1; ; presses += 1) {
    await player.keys(SELECT.journalLog, key);
    const deadline = Date.now() + 2000;
    while (Date.now() < deadline) {
      if (await reached()) return presses;
      await sleep(50);
    }
  }
}

const home = makeTempDir("soak");
let service;
let session;

after(async () => {
  await session?.stop();
  session?.cleanup();
  await service?.stop();
  await removeTree(home);
});

test(`the progress and journal screens stay responsive and bounded for ${MINUTES} minutes`, {
  timeout: (MINUTES + 15) * 60000,
}, async () => {
  mkdirSync(path.join(home, "cache"));
  // Lines at an even pace so the log passes TARGET_LINES when the watch ends; the game
  // runs on a few minutes longer so it is still running then.
  const rate = (TARGET_LINES * 1.01) / (MINUTES * 60);
  service = await DevService.start({
    stateDir: path.join(home, "service-state"),
    timeScale: 1,
    options: ["--game-run-seconds", String(MINUTES * 60 + 300), "--game-log-rate", rate.toFixed(3)],
  });
  session = await LauncherSession.start({
    env: launcherEnv(service, home),
  });
  const player = new Player(session, { screenshots: path.join(home, "screenshots") });

  // Signed in, the sector's cockpit, debug mode on, launch.
  await signIn(player, DEMO);
  await player.screen(SCREEN.registry);
  await player.click(SELECT.continueToSectors);
  await player.screen(SCREEN.sectors);
  await player.click(".server-route", { text: BOREALIS.title });
  await player.find(".server-preview .sector-title", { text: BOREALIS.title });
  await player.click(SELECT.openCockpit);
  await player.screen(SCREEN.cockpit);
  await player.click(SELECT.controlPanel);
  await player.screen(SCREEN.settings);
  await player.click(SELECT.debugSwitch);
  await player.waitFor(
    async () =>
      (await service.journal()).some(
        (entry) => entry.method === "POST" && entry.path === "/runtime/settings" && entry.body?.debugEnabled === true,
      ),
    "debug mode saved at the service",
  );
  await player.click(SELECT.back);
  await player.screen(SCREEN.cockpit);
  await player.click(SELECT.play);
  await player.screen(SCREEN.progress);

  // The gauge through the download until the journal takes over.
  const gauge = [];
  await player.waitFor(async () => {
    const view = await player.script(
      `const gauge = document.querySelector(arguments[0]);
       return { caption: document.querySelector(".window-frame__caption").textContent,
                value: gauge && Number(gauge.getAttribute("aria-valuenow")) };`,
      [SELECT.gauge],
    );
    if (view.caption === SCREEN.progress.caption && view.value !== null && view.value !== gauge.at(-1)) {
      gauge.push(view.value);
    }
    return view.caption === SCREEN.journal.caption;
  }, "the journal to take over from the gauge", 120000);
  // The gauge shows the preparation stages, then starts again for the download.
  const restart = gauge.findLastIndex((value, at) => at > 0 && value < gauge[at - 1]);
  const download = gauge.slice(Math.max(0, restart));
  assert.ok(
    download.length >= 3 && download.every((value, at) => at === 0 || value > download[at - 1]),
    `the gauge rose through the download: ${gauge}`,
  );
  await player.screen(SCREEN.journal);

  const report = {
    minutes: MINUTES,
    targetLines: TARGET_LINES,
    logLinesPerSecond: Number(rate.toFixed(3)),
    hangBoundMs: HANG_MS,
    gaugeValues: gauge,
    startedAt: new Date().toISOString(),
    samples: [],
  };
  const save = () => writeFileSync(REPORT, `${JSON.stringify(report, null, 2)}\n`);

  const journalShownAt = Date.now();
  let pollLinesSeen = service.lines.length;
  let lastCopied = 0;
  for (let minute = 1; minute <= MINUTES; minute += 1) {
    await sleep(Math.max(0, journalShownAt + minute * 60000 - Date.now()));

    // Memory first, before the checks below add work of their own.
    const tree = processTree(session.pid());
    const web = tree.filter((entry) => entry.program === "WebKitWebProcess");
    assert.ok(web.length > 0, `a web process under the launcher: ${JSON.stringify(tree)}`);

    const roundTrip = await timed("script answer", () => player.script("return document.readyState"));
    const serviceState = /** @type {{ logs: string[] }} */ (await (await fetch(`${service.baseUrl}/runtime/launch/state`)).json());
    const serviceSteady = steadyLinesUpTo(serviceState.logs.findLast((line) => steadyLinesUpTo(line) > 0));
    let pageLastLine = null;
    const shownLast = async () => {
      pageLastLine = await player.script(
        "return document.querySelector(arguments[0]).textContent.split('\\n').at(-1)",
        [SELECT.journalLog],
      );
      return steadyLinesUpTo(pageLastLine);
    };
    const pageSteady = await shownLast();
    const serviceLastLine = serviceState.logs.at(-1);
    const shownAtSample = pageLastLine;

    // Away from the newest line and back: the journal stops following, then follows
    // again and shows lines newer than before.
    const scrolledUp = await timed("scroll to the first line", () =>
      pressUntil(player, KEY.HOME, () =>
        player.script("return document.querySelector(arguments[0]).scrollTop === 0", [SELECT.journalLog]),
      ),
    );
    const followed = await timed("return to the newest line", () =>
      pressUntil(player, KEY.END, async () => {
        const atEnd = await player.script(
          `const log = document.querySelector(arguments[0]);
           return log.scrollHeight - log.scrollTop - log.clientHeight < 4;`,
          [SELECT.journalLog],
        );
        return atEnd && (await shownLast()) > pageSteady;
      }),
    );
    // The whole journal onto the clipboard.
    let onClipboard = "nothing";
    let clickedAfterMs = null;
    const copyStarted = Date.now();
    const copied = await timed(
      "copy",
      async () => {
        await player.click(SELECT.journalButtons, { text: "Копировать" });
        clickedAfterMs = Date.now() - copyStarted;
        return until(() => {
          try {
            const lines = clipboardText().split("\n");
            onClipboard = `${lines.length} lines ending "${lines.at(-1)}"`;
            return lines.length > lastCopied && steadyLinesUpTo(lines.at(-1)) >= pageSteady && lines.length;
          } catch (error) {
            onClipboard = String(error.message).split("\n")[0];
            return false; // nobody owns the clipboard yet
          }
        }, "the journal on the clipboard", HANG_MS * 2);
      },
      () =>
        `(click done after ${clickedAfterMs} ms; clipboard: ${onClipboard}; before: ${lastCopied} lines, ` +
        `the page showed up to steady line ${pageSteady})`,
    );
    lastCopied = copied.value;

    const polls = service.lines
      .slice(pollLinesSeen)
      .map((line) => POLL_LINE.exec(line))
      .filter(Boolean);
    pollLinesSeen = service.lines.length;
    const sum = (entries) => entries.reduce((total, entry) => total + (entry.pssKiB ?? 0), 0);
    report.samples.push({
      minute,
      webPssKiB: sum(web),
      totalPssKiB: sum(tree),
      processes: tree.map(({ program, pssKiB }) => ({ program, pssKiB })),
      serviceLogLines: serviceState.logs.length,
      pageBehindLines: serviceSteady - pageSteady,
      serviceLastLine,
      pageLastLine: shownAtSample,
      copiedLines: copied.value,
      scriptRoundTripMs: roundTrip.ms,
      scrollUpMs: scrolledUp.ms,
      scrollUpPresses: scrolledUp.value,
      followAgainMs: followed.ms,
      followAgainPresses: followed.value,
      copyMs: copied.ms,
      pollsThisMinute: polls.length,
      pollMedianMs: median(polls.map((poll) => Number(poll[2]))),
      pollMaxMs: polls.length ? Math.max(...polls.map((poll) => Number(poll[2]))) : null,
    });
    save();
    process.stdout.write(`# soak minute ${minute}: ${JSON.stringify({ ...report.samples.at(-1), processes: undefined })}\n`);
  }

  const [first, ...later] = report.samples;
  const peak = (key) => Math.max(...later.map((sample) => sample[key]));
  report.verdict = {
    webPssFirstMinuteKiB: first.webPssKiB,
    webPssPeakKiB: peak("webPssKiB"),
    webPssEndKiB: report.samples.at(-1).webPssKiB,
    totalPssFirstMinuteKiB: first.totalPssKiB,
    totalPssPeakKiB: peak("totalPssKiB"),
    totalPssEndKiB: report.samples.at(-1).totalPssKiB,
    logLinesReached: report.samples.at(-1).serviceLogLines,
  };
  save();
  assert.ok(report.verdict.logLinesReached >= TARGET_LINES, `the log reached ${report.verdict.logLinesReached} lines`);
  for (const key of ["webPssKiB", "totalPssKiB"]) {
    assert.ok(
      peak(key) <= first[key] * MEMORY_GROWTH_LIMIT,
      `${key} stayed within ${MEMORY_GROWTH_LIMIT} × the first minute's ${first[key]} KiB: peak ${peak(key)} KiB`,
    );
  }
});
