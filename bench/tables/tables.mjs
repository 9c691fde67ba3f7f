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
// CPU at rest: the rows of bench/window/cpu_at_rest.mjs's table that each target reads.
const RESTING_SCREENS = [
  ["sectors", "sector list"],
  ["cockpit", "cockpit"],
  ["settings", "control panel"],
  ["modules", "modules"],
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
const percent = (value) => `${fixed(value)} %`;
// The median of one row of the CPU-at-rest table, or undefined when it was not measured.
const atRest = (rest, name) => rest.table.find((row) => row.name === name)?.median;
// "label figure, …" of [label, value] pairs.
const listed = (values) => values.map(([label, value]) => `${label} ${fixed(value)}`).join(", ");
// "label figure, … %" of the rows and whether each is within `limit`; null when one is missing.
function restRows(rest, rows, limit, floorRows = []) {
  const values = rows.map(([name, label]) => [label, atRest(rest, name)]);
  if (values.some(([, value]) => value === undefined)) return null;
  return {
    now: `${listed(values)} %${floors(rest, floorRows)}`,
    met: values.every(([, value]) => value <= limit),
  };
}
// The bare window's cost of the same change, "; floors: label figure, … %", from the runs
// that measured them.
function floors(rest, rows) {
  const measured = rows.map(([name, label]) => [label, atRest(rest, name)]).filter(([, value]) => value !== undefined);
  return measured.length ? `; floors: ${listed(measured)} %` : "";
}
const GATE_FLOORS = [
  ["floorCaret", "a focused field's caret"],
  ["floorBlink", "the cursor's blink"],
];
const POLLED_FLOORS = [
  ["floorPoll", "a text changed every 450 ms"],
  ["floorGauge", "the gauge's arc at the download's pace"],
];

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
        what: "CPU of the process tree at rest, % of one core: the registry with its walking preview; the bare viewer and the bare web view beside it",
        limit: "≤ 20 %",
        cells: ({ rest }) => {
          const [registry, viewer, bare] = ["registry", "bareViewer", "bare"].map((name) => atRest(rest, name));
          if ([registry, viewer, bare].includes(undefined)) return null;
          return {
            now: `${percent(registry)}; bare viewer ${percent(viewer)}, bare web view ${percent(bare)}`,
            met: registry <= 20,
          };
        },
      },
      {
        target: "cpu-gate",
        part: "rest",
        what: "CPU at rest at the gate, its login field focused; the bare window with the same caret and cursor beside it",
        limit: "≤ 0.8 %",
        cells: ({ rest }) => {
          const gate = atRest(rest, "gate");
          return gate === undefined ? null : { now: percent(gate) + floors(rest, GATE_FLOORS), met: gate <= 0.8 };
        },
      },
      {
        target: "cpu-resting-screens",
        part: "rest",
        what: "CPU at rest on the sector list, cockpit, control panel and modules",
        limit: "≤ 0.5 % each",
        cells: ({ rest }) => restRows(rest, RESTING_SCREENS, 0.5),
      },
      {
        target: "cpu-polling-screens",
        part: "rest",
        what: "CPU on the progress and journal screens, polling every 450 ms; the bare window with a text changed as often and the gauge's arc beside them",
        limit: "≤ 1.5 % each",
        cells: ({ rest }) => restRows(rest, POLLED_SCREENS, 1.5, POLLED_FLOORS),
      },
      {
        target: "cpu-hidden",
        part: "rest",
        what: "CPU with the window minimised, on each screen",
        limit: "≤ 0.3 % each",
        cells: ({ rest }) => restRows(rest, HIDDEN_SCREENS, 0.3),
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
