// The CPU-at-rest table: each launcher row held against its floor, the bare window drawing
// the same change, measured in the same run. Absolute shares do not carry from one machine
// to the next (llvmpipe's cost depends on the processor), a share beside its floor from the
// same run does. A row that draws something all along is held as a ratio to its floor; a
// row that should draw nothing as points above the bare web view.
//
// `RestResults` keeps the figures of a run in its JSON file as each one is measured, so a
// run that ends early keeps every row it measured, and scripts/bench-table can write them.
import { renameSync, writeFileSync } from "node:fs";

import { median, round } from "./stats.mjs";

// A drawing row at most this many times its floor.
export const RATIO_LIMIT = 1.2;
// A resting or minimised row at most this many points (% of one core) above the bare web view.
export const POINTS_LIMIT = 0.3;

// The bare window's rows: [name, label]. Floors are what the launcher's rows are held to.
export const BARE_ROWS = [
  ["bare", "bare web view (baseline window, one-line page)"],
  ["bareViewer", "bare viewer (baseline window, the registry's viewer alone)"],
  ["floorCaret", "floor: a focused text field (WebKit's caret)"],
  ["floorBlink", "floor: a cursor shown 382.5 ms, hidden 467.5 ms (timers)"],
  ["floorPoll", "floor: a line of text changed every 450 ms"],
  ["floorDownload", "floor: the gauge's arc at the download's pace and a text changed every 450 ms"],
];

// The launcher's rows: [name, label, floors (their shares added up), limit]. `ratio`: at
// most RATIO_LIMIT × the floors; `points`: at most POINTS_LIMIT above them; null: shown
// beside its floor, no target.
/** @type {Array<[string, string, string[], "ratio" | "points" | null]>} */
export const LAUNCHER_ROWS = [
  ["gate", "gate", ["floorCaret", "floorBlink"], "ratio"],
  ["gateHidden", "gate, minimised", ["bare"], "points"],
  ["registry", "registry, walking 3D preview", ["bareViewer"], "ratio"],
  ["registryUnfocused", "registry, window without the focus", ["bare"], null],
  ["registryHidden", "registry, minimised", ["bare"], "points"],
  ["sectors", "sector list", ["bare"], "points"],
  ["sectorsHidden", "sector list, minimised", ["bare"], "points"],
  ["cockpit", "cockpit", ["bare"], "points"],
  ["cockpitHidden", "cockpit, minimised", ["bare"], "points"],
  ["settings", "control panel", ["bare"], "points"],
  ["settingsHidden", "control panel, minimised", ["bare"], "points"],
  ["modules", "modules", ["bare"], "points"],
  ["modulesHidden", "modules, minimised", ["bare"], "points"],
  ["progressDownload", "progress, downloading (450 ms poll)", ["floorDownload"], "ratio"],
  ["progressDownloadHidden", "progress, minimised while downloading (span after the download)", ["bare"], "points"],
  ["progressGame", "progress, game running (450 ms poll)", ["floorPoll"], "ratio"],
  ["journalGame", "journal, game running (450 ms poll)", ["floorPoll"], "ratio"],
  ["journalGameHidden", "journal, game running, minimised", ["bare"], "points"],
  ["cockpitGame", "cockpit, game running", ["bare"], "points"],
  ["cockpitGameHidden", "cockpit minimised, game running", ["bare"], "points"],
];

// One row's comparison in one run: { share, floor, ratio, points } from that run's
// figures, or null when the row or one of its floors was not measured in it. `ratio` is
// null when the floor is nothing (0.0 %).
function compared(rows, name, floors) {
  const share = rows[name]?.percent;
  const parts = floors.map((floor) => rows[floor]?.percent);
  if (share === undefined || parts.some((part) => part === undefined)) return null;
  const floor = parts.reduce((sum, part) => sum + part, 0);
  return { share, floor, ratio: floor > 0 ? share / floor : null, points: share - floor };
}

const medianOf = (values) => (values.length ? round(median(values)) : null);

// The table of the runs measured so far ([{ rowName: { percent, … } }], one object per
// run): one entry per row measured in some run. A launcher row's ratio and points are the
// median over the runs that measured both it and its floors, each run's share over that
// same run's floor; `met` is null while no run has both.
export function restTable(perRun, { labelSuffix = "" } = {}) {
  const table = [];
  for (const [name, label] of BARE_ROWS) {
    const shares = perRun.map((rows) => rows[name]?.percent).filter((value) => value !== undefined);
    if (shares.length) table.push({ name, label: label + labelSuffix, runs: shares, median: medianOf(shares) });
  }
  for (const [name, label, floors, limit] of LAUNCHER_ROWS) {
    const shares = perRun.map((rows) => rows[name]?.percent).filter((value) => value !== undefined);
    if (!shares.length) continue;
    const pairs = perRun.map((rows) => compared(rows, name, floors)).filter((pair) => pair !== null);
    const ratios = pairs.map((pair) => pair.ratio).filter((ratio) => ratio !== null);
    const ratio = medianOf(ratios);
    const points = medianOf(pairs.map((pair) => pair.points));
    let met = null;
    if (limit === "ratio" && pairs.length) met = ratio === null ? pairs.every((pair) => pair.share <= 0) : ratio <= RATIO_LIMIT;
    if (limit === "points" && pairs.length) met = points <= POINTS_LIMIT;
    table.push({
      name,
      label: label + labelSuffix,
      runs: shares,
      median: medianOf(shares),
      floors,
      floor: medianOf(pairs.map((pair) => pair.floor)),
      ratio,
      points,
      limit,
      met,
    });
  }
  return table;
}

// One line of the console's table for a row of restTable().
export function restLine(row) {
  const share = `${row.median.toFixed(2)} %`;
  if (!row.floors) return `${row.label}: ${share} [${row.runs.join(" ")}]`;
  if (row.floor === null) return `${row.label}: ${share}; floor not measured yet`;
  const against = row.ratio === null ? "—" : `${row.ratio.toFixed(2)} ×`;
  const verdict =
    row.limit === "ratio"
      ? `≤ ${RATIO_LIMIT} × ${row.met ? "met" : "NOT MET"}`
      : row.limit === "points"
        ? `≤ +${POINTS_LIMIT} ${row.met ? "met" : "NOT MET"}`
        : "no target";
  const points = `${row.points >= 0 ? "+" : "−"}${Math.abs(row.points).toFixed(2)}`;
  return `${row.label}: ${share}; floor ${row.floor.toFixed(2)} %; ${against}, ${points} points; ${verdict}`;
}

// A run's results file, rewritten whole (through a file beside it, then renamed) each time
// a figure is recorded: what a reader finds there is always a whole JSON document holding
// every figure measured so far.
export class RestResults {
  /** @param {string | undefined} file @param {Record<string, unknown>} about */
  constructor(file, about = {}) {
    this.file = file;
    this.about = about;
    /** @type {Array<Record<string, any>>} */
    this.perRun = [];
    this.levers = [];
    this.complete = false;
  }

  // The figure of row `name` in run `run` (from 0), written at once.
  record(run, name, figure) {
    while (this.perRun.length <= run) this.perRun.push({});
    this.perRun[run][name] = figure;
    this.write();
  }

  // Adds to what the file says about the run (the drawing path, llvmpipe's threads…).
  describe(about) {
    Object.assign(this.about, about);
    this.write();
  }

  // The run ended with every row it meant to measure.
  finish(levers = []) {
    this.levers = levers;
    this.complete = true;
    this.write();
  }

  json() {
    return {
      ...this.about,
      complete: this.complete,
      runs: this.perRun.length,
      table: restTable(this.perRun, { labelSuffix: /** @type {string} */ (this.about.labelSuffix ?? "") }),
      levers: this.levers,
      perRun: this.perRun,
    };
  }

  write() {
    if (!this.file) return;
    const next = `${this.file}.next`;
    writeFileSync(next, `${JSON.stringify(this.json(), null, 2)}\n`);
    renameSync(next, this.file);
  }
}
