// The bench tables' writer on a small fixture: a build folder's results of one run
// (fixture/results) written into a document that holds an older table (fixture/held.md),
// and the documents of the repository against the tables' definitions.
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import path from "node:path";
import { describe, test } from "node:test";

import { currentRows, PARTS, readResults, spliceTable, tableLines, TABLES, tableNamed } from "./tables.mjs";

const here = import.meta.dirname;
const fixture = (name) => path.join(here, "fixture", name);
const held = readFileSync(fixture("held.md"), "utf8");
const results = readResults(fixture("results"));
const clone = (value) => JSON.parse(JSON.stringify(value));
const spliceAll = (text, from) => TABLES.reduce((doc, table) => spliceTable(doc, table, from), text);
// { target: line } of one table written from `from` into the fixture document.
const rowsOf = (name, from) => {
  const text = spliceTable(held, tableNamed(name), from);
  return new Map(currentRows(text, name).slice(2).map((l) => [l.split("|")[1].trim().slice(1, -1), l]));
};
const metCell = (row) => row.split("|")[5].trim();
// One row of the CPU-at-rest results, to change its figure.
const atRest = (from, name) => from.rest.data.rest.table.find((row) => row.name === name);

describe("bench tables", () => {
  test("the fixture's results give the expected document, text around the tables unchanged", () => {
    assert.equal(spliceAll(held, results), readFileSync(fixture("expected.md"), "utf8"));
  });

  test("writing twice gives the same document", () => {
    const once = spliceAll(held, results);
    assert.equal(spliceAll(once, results), once);
  });

  test("every part of the fixture is read", () => {
    assert.deepEqual(Object.keys(results).sort(), Object.keys(PARTS).sort());
  });

  // Which parts ran decides which rows are written; the others stay as the document has
  // them, a row of a target no table defines goes, and a row never measured says so.
  for (const ran of [[], ["page"], ["window", "journey"], ["native", "screens", "soak"], ["rest"]]) {
    test(`with only [${ran.join(", ")}] run, the other parts' rows are kept`, () => {
      const some = Object.fromEntries(ran.map((part) => [part, results[part]]));
      const heldRows = currentRows(held, "performance");
      for (const table of TABLES) {
        const written = [];
        const lines = tableLines(table, some, table.name === "performance" ? heldRows : [], written);
        assert.equal(lines.length, table.rows.length + 2);
        for (const [i, row] of table.rows.entries()) {
          const lineOf = lines[i + 2];
          assert.ok(lineOf.startsWith(`| \`${row.target}\` |`), lineOf);
          // The fixture's window run lacks the bridge round trip: its row is always held.
          if (ran.includes(row.part) && row.target !== "bridge-round-trip") {
            assert.ok(written.includes(row.target), row.target);
            assert.ok(!lineOf.includes("not measured yet"), lineOf);
          } else if (row.target === "bridge-round-trip") {
            assert.equal(lineOf, heldRows.find((l) => l.startsWith("| `bridge-round-trip`")));
          } else {
            assert.ok(lineOf.includes("not measured yet"), lineOf);
          }
        }
        assert.ok(!lines.some((l) => l.includes("gone-target")));
      }
    });
  }

  test("a window run of starts alone writes its start rows and keeps the page figures' rows", () => {
    const startsOnly = clone(results);
    for (const key of ["frames", "launchState", "roundTrip", "flagWhileHanging"]) delete startsOnly.window.data.window[key];
    const rows = rowsOf("performance", startsOnly);
    for (const target of ["frames-idle-gate", "frames-theme-overlay", "long-log-poll"]) {
      assert.ok(rows.get(target).includes("not measured yet"), target);
    }
    assert.ok(rows.get("first-request").includes("927 / 903 ms = 1.03 ×"));
  });

  // Each figure at or just within its limit is met, and just past it is not.
  /** @type {Array<[string, (results: any, value: number) => unknown, number, number]>} */
  const limits = [
    ["frames-idle-gate", (r, v) => (r.window.data.window.frames.idleGate.fps = v), 55, 54.9],
    ["frames-theme-overlay", (r, v) => (r.window.data.window.frames.themeOverlay.fps = v), 55, 54.9],
    ["frames-on-screens", (r, v) => (r.journey.data.journey.framesPerSecond.journal = v), 55, 54.9],
    ["screen-changes", (r, v) => (r.screens.data.screens.back.launcherMedian = v), 47.1, 47.0],
    ["gate-on-screen", (r, v) => (r.window.data.window.gateOnScreen.ratio = v), 2.5, 2.51],
    ["first-request", (r, v) => (r.window.data.window.start.ratio = v), 1.15, 1.151],
    ["memory-at-rest", (r, v) => (r.window.data.window.pss.difference = v), 60, 60.1],
    ["memory-after-journey", (r, v) => (r.journey.data.journey.growthPerRun[1].atRestPssMb = v), 100, 100.1],
    [
      "bridge-round-trip",
      (r, v) =>
        Object.assign(r.window.data.window, {
          roundTrip: { launcher: { p50Ms: v, p99Ms: 3 }, baseline: { p50Ms: 0.3, p99Ms: 5 } },
          flagWhileHanging: { p50Ms: 0.3, p99Ms: 2.9 },
        }),
      0.49,
      0.5,
    ],
    ["flag-under-load", (r, v) => (r.native.data.commands.benchmarks[1].p99_us = v), 4999, 5000],
    ["long-log-poll", (r, v) => (r.window.data.window.launchState[0].ratio = v), 2, 2.01],
    ["cpu-registry", (r, v) => (atRest(r, "registry").ratio = v), 1.2, 1.21],
    ["cpu-gate", (r, v) => (atRest(r, "gate").ratio = v), 1.2, 1.21],
    ["cpu-resting-screens", (r, v) => (atRest(r, "cockpitGame").points = v), 0.3, 0.31],
    ["cpu-polling-screens", (r, v) => (atRest(r, "progressDownload").ratio = v), 1.2, 1.21],
    ["cpu-hidden", (r, v) => (atRest(r, "progressDownloadHidden").points = v), 0.3, 0.31],
    ["first-script", (r, v) => (r.page.data.bundle.initialScript.raw = v), 299999, 300000],
    ["embedded-size", (r, v) => (r.page.data.bundle.embeddedTotal.brotli = v), 1251178, 1251179],
    ["soak-memory", (r, v) => (r.soak.data.soak.verdict.totalPssPeakKiB = 377446 * v), 1.3, 1.31],
    ["soak-log", (r, v) => (r.soak.data.soak.verdict.logLinesReached = v), 50000, 49999],
  ];
  for (const [target, set, within, past] of limits) {
    test(`${target}: met at ${within}, not met at ${past}`, () => {
      const name = TABLES.find((t) => t.rows.some((r) => r.target === target)).name;
      const verdictAt = (value) => {
        const changed = clone(results);
        set(changed, value);
        return metCell(rowsOf(name, changed).get(target));
      };
      assert.equal(verdictAt(within), "yes");
      assert.equal(verdictAt(past), "**no**");
    });
  }

  // A partial run (one that ended early) writes the rows whose screens and floors it
  // measured and keeps the others; a run without a player's desktop says so in its rows.
  test("CPU rows are written only with their floors, and say what the run's desktop lacked", () => {
    const partial = clone(results);
    const rest = partial.rest.data.rest;
    rest.table = rest.table.filter((row) => !["bareViewer", "floorPoll"].includes(row.name));
    for (const row of rest.table) if (["registry", "progressGame", "journalGame"].includes(row.name)) row.floor = null;
    rest.labelSuffix = " (no window manager)";
    const rows = rowsOf("performance", partial);
    for (const target of ["cpu-registry", "cpu-polling-screens"]) assert.ok(rows.get(target).includes("not measured yet"), target);
    for (const target of ["cpu-gate", "cpu-resting-screens", "cpu-hidden"]) {
      assert.match(rows.get(target).split("|")[3], /\(no window manager\) $/, target);
    }
    assert.match(rows.get("cpu-gate"), /1\.11 × \(2\.2 \/ caret 1\.2 \+ blink 0\.8 %\)/);
  });

  test("a document without a table's markers is refused, naming both", () => {
    assert.throws(() => spliceTable("no markers\n", tableNamed("soak"), results), /docs\/RELIABILITY\.md .*"soak"/);
    assert.throws(() => tableNamed("cpu"), /no bench table named "cpu"/);
  });

  // The documents carry every table with the rows the definitions give, in their order,
  // with the same limits: a renamed target or a hand-edited limit fails here.
  for (const table of TABLES) {
    test(`${table.doc} holds the ${table.name} table as defined`, () => {
      const doc = readFileSync(path.join(here, "..", "..", table.doc), "utf8");
      const rows = currentRows(doc, table.name, table.doc).slice(2);
      assert.deepEqual(
        rows.map((l) => l.split("|")[1].trim()),
        table.rows.map((row) => `\`${row.target}\``),
      );
      assert.deepEqual(
        rows.map((l) => l.split("|")[4].trim()),
        table.rows.map((row) => row.limit),
      );
    });
  }
});
