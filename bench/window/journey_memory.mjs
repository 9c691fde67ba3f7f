// Memory of the launcher at the gate and after a player's whole journey, in the same
// automation build, against the development service: sign in, switch profiles back and
// forth in the registry (each switch rebuilds the 3D preview), open a sector's cockpit and
// its control panel, launch with the journal on until the game has run and ended, then
// back to the cockpit. PSS and private bytes of the launcher and every process it started,
// at rest as the figure at the gate is defined: 20 s after the launcher started, idle at the
// gate, and again 20 s after the journey came back to the cockpit (--rest-ms). The figures
// 1.5 s after each end (--settle-ms), which earlier runs reported, are kept beside them.
// On the way, frames per second
// (requestAnimationFrame) over 1.5 s from each action that opens or changes a screen, and
// at the idle gate. Needs an X display (scripts/bench runs it
// under xvfb-run) and the environment the window tests use:
//   TARNWICK_LAUNCHER=<automation launcher> TARNWICK_DEVSERVICE=<tarnwick-devservice>
//   node journey_memory.mjs [--runs 3] [--switches 20] [--settle-ms 1500] [--rest-ms 20000]
//                           [--out file.json]
import { mkdirSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

import { DevService, launcherEnv } from "../../tests/harness/devservice.mjs";
import { Player, signIn } from "../../tests/harness/player.mjs";
import { SCREEN, SELECT } from "../../tests/harness/screens.mjs";
import { LauncherSession, makeTempDir, removeTree, sleep, until } from "../../tests/harness/launcher.mjs";
import { frameRate } from "./frame_rate.mjs";
import { treeMemory } from "../../tests/harness/process_tree.mjs";
import { median, round } from "./stats.mjs";
import { DEMO } from "../../tests/harness/world.mjs";

const { values: options } = parseArgs({
  options: {
    runs: { type: "string", default: "3" },
    switches: { type: "string", default: "20" },
    "settle-ms": { type: "string", default: "1500" },
    "rest-ms": { type: "string", default: "20000" },
    out: { type: "string" },
  },
});
const RUNS = Number(options.runs);
const SWITCHES = Number(options.switches);
const SETTLE_MS = Number(options["settle-ms"]);
const REST_MS = Number(options["rest-ms"]);
// The service's launch clock: the download and the 30 s game pass in a few seconds.
const TIME_SCALE = 10;
const FRAME_SPAN_MS = 1500;


// Elements only this run needs, beside the scenarios' shared ones.
const PICK = {
  profile: ".profile-citizen",
  route: ".server-route",
  preview: 'canvas[data-testid="skin-preview"]',
};

function memoryFigure(pid) {
  const memory = treeMemory(pid);
  return {
    pssMb: round(memory.pssMb),
    privateMb: round(memory.privateMb),
    processes: memory.processes.map((p) => ({ name: p.name, pssMb: round(p.pssMb), privateMb: round(p.privateMb) })),
  };
}

async function onScreen(player, caption) {
  await until(
    () => player.script('return document.querySelector(".window-frame__caption")?.textContent', []).then((c) => c === caption),
    `the screen "${caption}"`,
    60000,
  );
}

async function journeyOnce(runIndex) {
  const home = makeTempDir("journey-memory");
  mkdirSync(path.join(home, "cache"));
  const service = await DevService.start({ stateDir: path.join(home, "service"), timeScale: TIME_SCALE });
  const started = Date.now();
  const session = await LauncherSession.start({
    env: launcherEnv(service, home),
  });
  const player = new Player(session, { screenshots: path.join(home, "pictures") });
  try {
    await onScreen(player, SCREEN.gate.caption);
    await player.find(SELECT.submit);
    await sleep(SETTLE_MS);
    const atGateEarly = memoryFigure(session.pid());
    await sleep(Math.max(0, REST_MS - (Date.now() - started)));
    const atGate = memoryFigure(session.pid());
    const frames = { idleGate: await frameRate(session, FRAME_SPAN_MS) };
    const during = async (name, action) => {
      frames[name] = await frameRate(session, FRAME_SPAN_MS, action);
    };

    await during("signIn", () => signIn(player, DEMO));
    await onScreen(player, SCREEN.registry.caption);
    await during("registry", async () => {});
    const names = DEMO.profiles.map((profile) => profile.display_name ?? profile.name);
    for (let i = 0; i < SWITCHES; i += 1) {
      const click = async () => {
        await player.click(PICK.profile, { text: names[i % names.length] });
        await player.find(PICK.preview);
      };
      if (i === 1) await during("profileSwitch", click);
      else await click();
    }
    // Where the growth comes from: the same figure after each part of the journey.
    const stages = { afterRegistry: memoryFigure(session.pid()) };
    await during("sectors", () => player.click(SELECT.continueToSectors));
    await onScreen(player, SCREEN.sectors.caption);
    await player.click(PICK.route);
    await during("cockpit", () => player.click(SELECT.openCockpit));
    await onScreen(player, SCREEN.cockpit.caption);
    await during("settings", () => player.click(SELECT.controlPanel));
    await onScreen(player, SCREEN.settings.caption);
    if ((await player.attribute(SELECT.debugSwitch, "aria-checked")) !== "true") {
      await player.click(SELECT.debugSwitch);
    }
    await player.click(SELECT.back);
    await onScreen(player, SCREEN.cockpit.caption);
    stages.atCockpit = memoryFigure(session.pid());
    await during("progress", () => player.click(SELECT.play));
    await onScreen(player, SCREEN.journal.caption);
    await during("journal", async () => {});
    // The game runs and ends by itself; the journal shows its last line rewritten.
    await until(
      () =>
        player.script("return document.querySelector(arguments[0])?.textContent ?? ''", [SELECT.journalLog])
          .then((text) => text.includes("Процесс сектора завершен")),
      "the game to end",
      120000,
    );
    stages.journalEnd = memoryFigure(session.pid());
    await player.click(SELECT.back);
    await onScreen(player, SCREEN.cockpit.caption);
    await sleep(SETTLE_MS);
    const afterJourneyEarly = memoryFigure(session.pid());
    await sleep(REST_MS - SETTLE_MS);
    const afterJourney = memoryFigure(session.pid());
    console.log(
      `run ${runIndex + 1}: gate ${atGateEarly.pssMb} MB PSS (at rest ${atGate.pssMb}), ` +
        Object.entries(stages).map(([name, m]) => `${name} ${m.pssMb}`).join(", ") +
        `, after the journey ${afterJourneyEarly.pssMb} MB PSS (at rest ${afterJourney.pssMb}), ` +
        `fps ${Object.entries(frames).map(([name, f]) => `${name} ${f.fps}`).join(", ")}`,
    );
    return { atGateEarly, atGate, stages, afterJourneyEarly, afterJourney, frames };
  } finally {
    await session.stop();
    session.cleanup();
    await service.stop();
    await removeTree(home);
  }
}

const runs = [];
for (let i = 0; i < RUNS; i += 1) runs.push(await journeyOnce(i));
const medianOf = (pick) => round(median(runs.map(pick)));
const result = {
  runs: RUNS,
  profileSwitches: SWITCHES,
  atGate: { pssMb: medianOf((r) => r.atGate.pssMb), privateMb: medianOf((r) => r.atGate.privateMb) },
  afterJourney: {
    pssMb: medianOf((r) => r.afterJourney.pssMb),
    privateMb: medianOf((r) => r.afterJourney.privateMb),
  },
  // Each run's growth at rest, and 1.5 s after each end as earlier runs measured it.
  growthPerRun: runs.map((r) => ({
    atRestPssMb: round(r.afterJourney.pssMb - r.atGate.pssMb),
    earlyPssMb: round(r.afterJourneyEarly.pssMb - r.atGateEarly.pssMb),
  })),
  // The lowest of the runs for each screen.
  framesPerSecond: Object.fromEntries(
    Object.keys(runs[0].frames).map((name) => [name, Math.min(...runs.map((r) => r.frames[name].fps))]),
  ),
  lastRun: runs.at(-1),
};
result.growthPssMb = round(result.afterJourney.pssMb - result.atGate.pssMb);
console.log(
  JSON.stringify({
    atGate: result.atGate,
    afterJourney: result.afterJourney,
    growthPssMb: result.growthPssMb,
    growthPerRun: result.growthPerRun,
    framesPerSecond: result.framesPerSecond,
  }),
);
if (options.out) writeFileSync(options.out, JSON.stringify(result, null, 2));
