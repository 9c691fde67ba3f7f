// The figures tables of the documents, written from the bench's own JSON results, as
// scripts/command-table writes the command list from the command table. Each table is
// named, lives in one document between the markers
//   <!-- bench-table NAME: begin -->  and  <!-- bench-table NAME: end -->
// and has one row per target: the target's name, what is measured, today's value, the
// limit, whether it is met, and the run the value comes from. A row is computed from one
// part's results in the build folder; when they are missing (that part of the bench was
// not run, or ran without that figure) the row the document holds is kept as it is, so
// running one part of the bench rewrites only that part's rows.
//
// To add a table: add an entry to TABLES with its document and rows, and put its two
// markers in the document; scripts/bench-table then fills it.
import { existsSync, readFileSync } from "node:fs";
import path from "node:path";

import { POINTS_LIMIT, RATIO_LIMIT } from "../window/rest_table.mjs";

export const COLUMNS = ["Target", "What is measured", "Now", "Limit", "Met", "Run"];

// --- formatting ---------------------------------------------------------------------------

// A number with `digits` decimals, trailing zeros kept (61.0 stays 61.0).
export const fixed = (value, digits = 1) => Number(value).toFixed(digits);

// Whole numbers grouped by thousands with a space, as the documents write them: 298 359.
export const grouped = (value) =>
  String(Math.round(Number(value))).replace(/\B(?=(\d{3})+(?!\d))/g, " ");

const signed = (value, digits = 1) => `${value >= 0 ? "+" : "−"}${fixed(Math.abs(value), digits)}`;
const verdict = (met) => (met ? "yes" : "**no**");
const kib = (value) => Number(value) / 1024;

// "2026-12-16 (2 cores, load 0.4 to 0.7)" from a part's machine record.
export function runCell(machine) {
  if (!machine) return "";
  const day = String(machine.date).slice(0, 10);
  const loads = [machine.loadBefore?.[0], machine.loadAfter?.[0]].filter((load) => load !== undefined);
  const load = loads.length === 0 ? "" : `, load ${loads.map((l) => fixed(l)).join(" to ")}`;
  return `${day} (${machine.nproc} cores${load})`;
}

// --- where the figures come from --------------------------------------------------------

// Each bench part writes its results and the machine it ran on into <build>/bench-results.
export const PARTS = {
  native: { files: { commands: "bench-results/bench_commands.json" } },
  page: { files: { bundle: "bench-results/bundle.json" } },
  window: { files: { window: "bench-results/window.json" } },
  journey: { files: { journey: "bench-results/journey-memory.json" } },
  screens: { files: { screens: "bench-results/screen-changes.json" } },
  rest: { files: { rest: "bench-results/cpu-at-rest.json" } },
  // scripts/soak writes one report; its start and length stand for the machine record.
  soak: { files: { soak: "soak-journal.json" }, machine: null },
};

const machineFile = (part) => `bench-results/machine-${part}.json`;

// Google Benchmark's row of one benchmark (its name before any "/argument"): the median of
// the repetitions when there are several, else the one run.
function benchmarkMedian(results, name) {
  const rows = results.benchmarks.filter((b) => String(b.run_name ?? b.name).split("/")[0] === name);
  const row = rows.find((b) => b.aggregate_name === "median") ?? rows.find((b) => b.run_type !== "aggregate");
  if (!row) throw new Error(`no run of ${name} in the native results`);
  return row;
}

const SCREEN_CHANGES = [
  ["signIn", "sign-in"],
  ["sectors", "sectors"],
  ["cockpit", "cockpit"],
  ["settings", "settings"],
  ["back", "back"],
  ["progress", "progress"],
];
const JOURNEY_SCREENS = [
  ["registry", "registry"],
  ["profileSwitch", "profile switch"],
  ["journal", "journal"],
];
// CPU at rest: the rows of bench/window/cpu_at_rest.mjs's table that each target reads,
// each held against its floor from the same run (bench/window/rest_table.mjs).
const RESTING_SCREENS = [
  ["sectors", "sector list"],
  ["cockpit", "cockpit"],
  ["settings", "control panel"],
  ["modules", "modules"],
  ["cockpitGame", "cockpit with the game running"],
];
const POLLED_SCREENS = [
  ["progressDownload", "progress downloading"],
  ["progressGame", "progress with the game running"],
  ["journalGame", "journal with the game running"],
];
const HIDDEN_SCREENS = [
  ["gateHidden", "gate"],
  ["registryHidden", "registry"],
  ["sectorsHidden", "sector list"],
  ["cockpitHidden", "cockpit"],
  ["settingsHidden", "control panel"],
  ["modulesHidden", "modules"],
  ["progressDownloadHidden", "progress"],
  ["journalGameHidden", "journal"],
  ["cockpitGameHidden", "cockpit with the game running"],
];
const rowAtRest = (rest, name) => rest.table.find((row) => row.name === name);
// What the run lacked of a player's desktop, after a row's figures: " (no window manager)".
const desktopNote = (rest) => rest.labelSuffix ?? "";
// "1.15 × (12.2 / 10.6 %)": a row's ratio, its share and its floor; null while the row or
// its floor is missing. `floorText` names the floor's parts.
function ratioCell(rest, name, floorText = (row) => fixed(row.floor)) {
  const row = rowAtRest(rest, name);
  if (!row || row.floor === null || row.floor === undefined) return null;
  const ratio = row.ratio === null ? "—" : `${fixed(row.ratio, 2)} ×`;
  const met = row.ratio === null ? row.median <= 0 : row.ratio <= RATIO_LIMIT;
  return { text: `${ratio} (${fixed(row.median)} / ${floorText(row)} %)`, met };
}
// "label +0.1 (0.2 %), …; bare web view 0.1 %": points above the bare web view of the same
// run, each row's share beside it; null when one is missing.
function pointsCells(rest, rows) {
  const found = rows.map(([name, label]) => [label, rowAtRest(rest, name)]);
  if (found.some(([, row]) => !row || row.points === null || row.points === undefined)) return null;
  const bare = rowAtRest(rest, "bare");
  return {
    now:
      found.map(([label, row]) => `${label} ${signed(row.points)} (${fixed(row.median)} %)`).join(", ") +
      (bare ? `; bare web view ${percent(bare.median)}` : "") +
      desktopNote(rest),
    met: found.every(([, row]) => row.points <= POINTS_LIMIT),
  };
}
const percent = (value) => `${fixed(value)} %`;

// Screen changes are held against the baseline window doing the same change; runs spread
// by about this many frames a second.
const SCREEN_CHANGE_SPREAD_FPS = 3;

// --- the tables ---------------------------------------------------------------------------

export const TABLES = [
  {
    name: "performance",
    doc: "docs/PERFORMANCE.md",
    rows: [
      {
        target: "frames-idle-gate",
        part: "window",
        what: "frames per second at the idle gate, 3 s",
        limit: "≥ 55",
        cells: ({ window }) => {
          const fps = window.frames?.idleGate.fps;
          if (fps === undefined) return null;
          return { now: `${fixed(fps)} fps`, met: fps >= 55 };
        },
      },
      {
        target: "frames-theme-overlay",
        part: "window",
        what: "frames per second, 2.5 s from a theme toggle",
        limit: "≥ 55",
        cells: ({ window }) => {
          const fps = window.frames?.themeOverlay.fps;
          if (fps === undefined) return null;
          return { now: `${fixed(fps)} fps`, met: fps >= 55 };
        },
      },
      {
        target: "frames-on-screens",
        part: "journey",
        what: "frames per second, 1.5 s from the action, lowest of the journeys",
        limit: "≥ 55 each",
        cells: ({ journey }) => {
          const fps = JOURNEY_SCREENS.map(([key, label]) => [label, journey.framesPerSecond[key]]);
          return {
            now: fps.map(([label, value]) => `${label} ${fixed(value)}`).join(", "),
            met: fps.every(([, value]) => value >= 55),
          };
        },
      },
      {
        target: "screen-changes",
        part: "screens",
        what: "frames per second, 1.5 s from each screen change, launcher / baseline window doing the same (medians of the journeys)",
        limit: `≥ the baseline − ${SCREEN_CHANGE_SPREAD_FPS} each`,
        cells: ({ screens }) => {
          const rows = SCREEN_CHANGES.map(([key, label]) => [label, screens[key]]);
          return {
            now: rows
              .map(([label, row]) => `${label} ${fixed(row.launcherMedian)} / ${fixed(row.baselineMedian)}`)
              .join(", "),
            met: rows.every(([, row]) => row.launcherMedian >= row.baselineMedian - SCREEN_CHANGE_SPREAD_FPS),
          };
        },
      },
      {
        target: "gate-on-screen",
        part: "window",
        what: "the settled gate on the display / the baseline's first request (medians)",
        limit: "≤ 2.5 ×",
        cells: ({ window }) => {
          const { launcherMs, baselineFirstRequestMs, ratio } = window.gateOnScreen;
          return {
            now: `${grouped(launcherMs)} / ${grouped(baselineFirstRequestMs)} ms = ${fixed(ratio, 2)} ×`,
            met: ratio <= 2.5,
          };
        },
      },
      {
        target: "first-request",
        part: "window",
        what: "spawn to the first request at the service, launcher / baseline (medians)",
        limit: "≤ 1.15 ×",
        cells: ({ window }) => {
          const { launcher, baseline, ratio, ratioRange95: range } = window.start;
          const spread = range ? ` (95 % range ${fixed(range[0], 2)} to ${fixed(range[1], 2)})` : "";
          return {
            now: `${grouped(launcher)} / ${grouped(baseline)} ms = ${fixed(ratio, 2)} ×${spread}`,
            met: ratio <= 1.15,
          };
        },
      },
      {
        target: "memory-at-rest",
        part: "window",
        what: "PSS of the process tree 20 s after the start, idle at the gate, launcher / baseline",
        limit: "≤ +60 MB",
        cells: ({ window }) => {
          const { launcher, baseline, difference } = window.pss;
          return { now: `${fixed(launcher)} / ${fixed(baseline)} MB: ${signed(difference)} MB`, met: difference <= 60 };
        },
      },
      {
        target: "memory-after-journey",
        part: "journey",
        what: "PSS growth from the gate to back at the cockpit, both at rest, each journey",
        limit: "≤ +100 MB each",
        cells: ({ journey }) => {
          const growth = journey.growthPerRun.map((run) => run.atRestPssMb);
          return { now: `${growth.map((g) => signed(g)).join(", ")} MB`, met: growth.every((g) => g <= 100) };
        },
      },
      {
        target: "bridge-round-trip",
        part: "window",
        what: "`login_init` from page script, p50 (p99); the baseline's handler; `login_set_remember` while 256 requests hang",
        limit: "p50 < 0.5 ms",
        cells: ({ window }) => {
          const { launcher, baseline } = window.roundTrip ?? {};
          const flag = window.flagWhileHanging;
          if (!launcher || !baseline || !flag) return null;
          return {
            now:
              `${fixed(launcher.p50Ms)} (${fixed(launcher.p99Ms)}) ms; baseline ${fixed(baseline.p50Ms)} ` +
              `(${fixed(baseline.p99Ms)}) ms; flag ${fixed(flag.p50Ms)} (${fixed(flag.p99Ms)}) ms`,
            met: launcher.p50Ms < 0.5,
          };
        },
      },
      {
        target: "flag-under-load",
        part: "native",
        what: "`login_set_remember` from dispatch to reply while 256 requests hang, p50 / p99",
        limit: "p99 < 5 ms",
        cells: ({ commands }) => {
          const row = benchmarkMedian(commands, "BM_FlagCommandWhile256Hang");
          return { now: `${fixed(row.p50_us)} / ${fixed(row.p99_us)} µs`, met: row.p99_us < 5000 };
        },
      },
      {
        target: "long-log-poll",
        part: "window",
        what: "one poll of the page at 100 000 log lines / `JSON.parse` of the whole state; a first poll (the whole log) beside it",
        limit: "≤ 2 ×",
        cells: ({ window }) => {
          const longest = window.launchState?.find((row) => row.lines === 100000);
          if (!longest) return null;
          return {
            now:
              `${grouped(longest.pollMs)} / ${grouped(longest.parseMs)} ms = ${fixed(longest.ratio, 2)} × ` +
              `(whole log: ${grouped(longest.wholePollMs)} ms = ${fixed(longest.wholeRatio)} ×)`,
            met: longest.ratio <= 2,
          };
        },
      },
      {
        target: "cpu-registry",
        part: "rest",
        what: "CPU of the process tree at rest, % of one core: the registry with its walking preview / its floor, the bare viewer drawing the same skin with the same levers, in the same run",
        limit: `≤ ${RATIO_LIMIT} ×`,
        cells: ({ rest }) => {
          const cell = ratioCell(rest, "registry");
          return cell && { now: cell.text + desktopNote(rest), met: cell.met };
        },
      },
      {
        target: "cpu-gate",
        part: "rest",
        what: "the gate at rest, its login field focused / its floors added up, a focused field's caret and the cursor's blink",
        limit: `≤ ${RATIO_LIMIT} ×`,
        cells: ({ rest }) => {
          const caret = rowAtRest(rest, "floorCaret");
          const blink = rowAtRest(rest, "floorBlink");
          const cell = ratioCell(rest, "gate", (row) =>
            caret && blink ? `caret ${fixed(caret.median)} + blink ${fixed(blink.median)}` : fixed(row.floor),
          );
          return cell && { now: cell.text + desktopNote(rest), met: cell.met };
        },
      },
      {
        target: "cpu-resting-screens",
        part: "rest",
        what: "points above the bare web view of the same run: the sector list, cockpit, control panel and modules at rest, and the cockpit while the game runs",
        limit: `≤ +${POINTS_LIMIT} each`,
        cells: ({ rest }) => pointsCells(rest, RESTING_SCREENS),
      },
      {
        target: "cpu-polling-screens",
        part: "rest",
        what: "polling every 450 ms: progress downloading / the gauge's arc at the same pace and a text changed as often; progress and journal while the game runs / a text changed every 450 ms",
        limit: `≤ ${RATIO_LIMIT} × each`,
        cells: ({ rest }) => {
          /** @type {Array<[string, { text: string, met: boolean } | null]>} */
          const cells = POLLED_SCREENS.map(([name, label]) => [label, ratioCell(rest, name)]);
          if (cells.some(([, cell]) => cell === null)) return null;
          return {
            now: cells.map(([label, cell]) => `${label} ${cell.text}`).join(", ") + desktopNote(rest),
            met: cells.every(([, cell]) => cell.met),
          };
        },
      },
      {
        target: "cpu-hidden",
        part: "rest",
        what: "points above the bare web view of the same run with the window minimised, on each screen",
        limit: `≤ +${POINTS_LIMIT} each`,
        cells: ({ rest }) => pointsCells(rest, HIDDEN_SCREENS),
      },
      {
        target: "first-script",
        part: "page",
        what: "the script the page shell loads at once (entry and preloads), raw (Brotli)",
        limit: "< 300 000 B",
        cells: ({ bundle }) => {
          const { raw, brotli } = bundle.initialScript;
          return { now: `${grouped(raw)} B (${grouped(brotli)} B)`, met: raw < 300000 };
        },
      },
      {
        target: "embedded-size",
        part: "page",
        what: "every embedded file, Brotli as embedded (raw)",
        limit: "< 1 251 179 B",
        cells: ({ bundle }) => {
          const { raw, brotli } = bundle.embeddedTotal;
          return { now: `${grouped(brotli)} B (${grouped(raw)} B)`, met: brotli < 1251179 };
        },
      },
    ],
  },
  {
    name: "soak",
    doc: "docs/RELIABILITY.md",
    rows: [
      {
        target: "soak-memory",
        part: "soak",
        what: "PSS, first minute → peak after it: web process; launcher, network and web processes",
        limit: "≤ 1.3 × each",
        cells: ({ soak }) => {
          const v = soak.verdict;
          const web = v.webPssPeakKiB / v.webPssFirstMinuteKiB;
          const tree = v.totalPssPeakKiB / v.totalPssFirstMinuteKiB;
          return {
            now:
              `web ${fixed(kib(v.webPssFirstMinuteKiB))} → ${fixed(kib(v.webPssPeakKiB))} MB = ${fixed(web, 2)} ×; ` +
              `tree ${fixed(kib(v.totalPssFirstMinuteKiB))} → ${fixed(kib(v.totalPssPeakKiB))} MB = ${fixed(tree, 2)} ×`,
            met: web <= 1.3 && tree <= 1.3,
          };
        },
      },
      {
        target: "soak-log",
        part: "soak",
        what: "lines the game's log reached while the journal was watched",
        limit: "≥ 50 000",
        cells: ({ soak }) => ({
          now: grouped(soak.verdict.logLinesReached),
          met: soak.verdict.logLinesReached >= 50000,
        }),
      },
    ],
  },
];

export const tableNamed = (name) => {
  const table = TABLES.find((t) => t.name === name);
  if (!table) throw new Error(`no bench table named "${name}" (known: ${TABLES.map((t) => t.name).join(", ")})`);
  return table;
};

// --- reading results ----------------------------------------------------------------------

// The results of each part found under `build`: { part: { data: {key: json}, run } }, or
// nothing for a part whose files are not all there.
export function readResults(build) {
  const read = (file) => JSON.parse(readFileSync(path.join(build, file), "utf8"));
  const results = {};
  for (const [part, { files, machine }] of Object.entries(PARTS)) {
    const paths = Object.values(files);
    if (!paths.every((file) => existsSync(path.join(build, file)))) continue;
    const data = Object.fromEntries(Object.entries(files).map(([key, file]) => [key, read(file)]));
    let run;
    if (machine === null) {
      const { startedAt, minutes } = data.soak;
      run = `${String(startedAt).slice(0, 10)}, ${minutes} min`;
    } else {
      run = existsSync(path.join(build, machineFile(part))) ? runCell(read(machineFile(part))) : "";
    }
    results[part] = { data, run };
  }
  return results;
}

// --- writing ------------------------------------------------------------------------------

const markers = (name) => ({
  begin: `<!-- bench-table ${name}: begin -->`,
  end: `<!-- bench-table ${name}: end -->`,
});

const line = (cells) => `| ${cells.join(" | ")} |`;
const keyOf = (row) => row.split("|")[1]?.trim() ?? "";

// The lines between a table's markers in `text`, or an error naming what is missing.
export function currentRows(text, name, doc = "the document") {
  const { begin, end } = markers(name);
  const lines = text.split("\n");
  const from = lines.indexOf(begin);
  const to = lines.indexOf(end);
  if (from < 0 || to < from) throw new Error(`${doc} has no bench-table markers for "${name}"`);
  return lines.slice(from + 1, to);
}

// The table's lines: a row from the results where its part measured it, otherwise the
// row the document held (by its target name), otherwise a row saying it was never measured.
// `written` collects the targets computed from results.
export function tableLines(table, results, heldLines = [], written = []) {
  const held = new Map(heldLines.filter((l) => l.startsWith("| `")).map((l) => [keyOf(l), l]));
  const lines = [line(COLUMNS), `|${COLUMNS.map(() => "---").join("|")}|`];
  for (const row of table.rows) {
    const key = `\`${row.target}\``;
    const result = results[row.part];
    // null: the results lack this row's figures (window_bench.mjs --starts-only).
    const cells = result ? row.cells(result.data) : null;
    if (cells) {
      const { now, met } = cells;
      lines.push(line([key, row.what, now, row.limit, verdict(met), result.run]));
      written.push(row.target);
    } else {
      lines.push(held.get(key) ?? line([key, row.what, "not measured yet", row.limit, "", ""]));
    }
  }
  return lines;
}

// `text` with the named table rewritten between its markers.
export function spliceTable(text, table, results, written = []) {
  const held = currentRows(text, table.name, table.doc);
  const { begin, end } = markers(table.name);
  const lines = text.split("\n");
  const from = lines.indexOf(begin);
  const to = lines.indexOf(end);
  return [...lines.slice(0, from + 1), ...tableLines(table, results, held, written), ...lines.slice(to)].join("\n");
}
