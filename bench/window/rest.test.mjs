// The CPU-at-rest bench's own pieces, without timing anything: the results file that holds
// each figure as soon as it is measured, each screen held against its floor from the same
// run, and the tear-down that ends a window's processes and removes its folder with a mount
// still in it (a real tmpfs, mounted in a user and mount namespace of the test's own).
import assert from "node:assert/strict";
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, readFileSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

import { descendantsOf, isRunning } from "../../tests/harness/process_tree.mjs";
import { mountsUnder, tearDown } from "../../tests/harness/teardown.mjs";
import { until } from "../../tests/harness/wait.mjs";
import { POINTS_LIMIT, RATIO_LIMIT, RestResults, restTable } from "./rest_table.mjs";

const here = import.meta.dirname;
const scratch = mkdtempSync(path.join(os.tmpdir(), "tarnwick-rest-test-"));
after(() => rmSync(scratch, { recursive: true, force: true }));
let folders = 0;
const folder = () => {
  const dir = path.join(scratch, `f${(folders += 1)}`);
  mkdirSync(dir);
  return dir;
};
const readTable = (file) => JSON.parse(readFileSync(file, "utf8")).table;
const rowOf = (table, name) => table.find((row) => row.name === name);
const figures = (runs) => runs.map((run) => Object.fromEntries(Object.entries(run).map(([name, percent]) => [name, { percent }])));

describe("CPU-at-rest results", () => {
  test("each figure is in the file as soon as it is recorded, compared once its floor is there", () => {
    const file = path.join(folder(), "cpu-at-rest.json");
    const results = new RestResults(file, { spanMs: 10000 });
    results.record(0, "registry", { percent: 12 });
    let registry = rowOf(readTable(file), "registry");
    assert.deepEqual([registry.median, registry.floor, registry.ratio, registry.met], [12, null, null, null]);
    results.record(0, "bareViewer", { percent: 10 });
    registry = rowOf(readTable(file), "registry");
    assert.deepEqual([registry.floor, registry.ratio, registry.met], [10, 1.2, true]);
    assert.equal(JSON.parse(readFileSync(file, "utf8")).complete, false);
    results.finish();
    assert.equal(JSON.parse(readFileSync(file, "utf8")).complete, true);
  });

  test("a run that dies after two rows leaves both in its file", () => {
    const file = path.join(folder(), "cpu-at-rest.json");
    const script = `
      import { RestResults } from ${JSON.stringify(path.join(here, "rest_table.mjs"))};
      const results = new RestResults(${JSON.stringify(file)});
      results.record(0, "gate", { percent: 2.1 });
      results.record(0, "floorCaret", { percent: 1.2 });
      throw new Error("the tear-down failed");`;
    const child = spawnSync(process.execPath, ["--input-type=module", "-e", script], { encoding: "utf8" });
    assert.notEqual(child.status, 0, "the child is meant to die");
    const table = readTable(file);
    assert.equal(rowOf(table, "gate").median, 2.1);
    assert.equal(rowOf(table, "floorCaret").median, 1.2);
  });

  // [case, runs ({row: share}), row, expected {floor, ratio, points, met}]
  /** @type {Array<[string, Array<Record<string, number>>, string, Record<string, unknown>]>} */
  const cases = [
    ["a ratio row at the limit is met", [{ registry: 12, bareViewer: 10 }], "registry", { ratio: RATIO_LIMIT, met: true }],
    ["a ratio row just past it is not", [{ registry: 12.1, bareViewer: 10 }], "registry", { ratio: 1.21, met: false }],
    ["the gate's floor is its caret and its blink added up", [{ gate: 2.4, floorCaret: 1.2, floorBlink: 0.8 }], "gate", { floor: 2, ratio: 1.2, met: true }],
    ["the download's floor is the arc and the text", [{ progressDownload: 13, floorDownload: 10 }], "progressDownload", { floor: 10, ratio: 1.3, met: false }],
    ["a resting row at the limit above the bare web view is met", [{ cockpit: 0.4, bare: 0.1 }], "cockpit", { points: POINTS_LIMIT, met: true }],
    ["a resting row past it is not", [{ modules: 0.5, bare: 0.1 }], "modules", { points: 0.4, met: false }],
    ["a floor of nothing gives no ratio, and a share of nothing beside it is met", [{ progressGame: 0, floorPoll: 0 }], "progressGame", { ratio: null, met: true }],
    // Held as medians of the shares (30 / 28) the screen would pass; held in each run it
    // is 1.07 × in one and 1.5 × in the other, and the higher of two is the median.
    ["each run's share is held against the same run's floor", [{ registry: 30, bareViewer: 28 }, { registry: 12, bareViewer: 8 }], "registry", { ratio: 1.5, met: false }],
    ["a run whose floor was not measured is left out of the comparison", [{ registry: 30 }, { registry: 11, bareViewer: 10 }], "registry", { floor: 10, ratio: 1.1, met: true }],
  ];
  for (const [name, runs, row, expected] of cases) {
    test(name, () => {
      const measured = rowOf(restTable(figures(runs)), row);
      for (const [key, value] of Object.entries(expected)) assert.equal(measured[key], value, key);
    });
  }

  test("a run without a window manager says so in every label", () => {
    const table = restTable(figures([{ bare: 0.1, gate: 1 }]), { labelSuffix: " (no window manager)" });
    assert.ok(table.every((row) => row.label.endsWith(" (no window manager)")), JSON.stringify(table));
  });
});

// Whether this machine lets a process make a user and mount namespace of its own.
const namespaces = spawnSync("unshare", ["--user", "--map-root-user", "--mount", "true"]).status === 0;
const noNamespaces = namespaces ? false : "unshare cannot make a user and mount namespace here";

// Runs tearDown on `dir` inside a namespace where `<dir>/cache/doc` is a tmpfs with a file
// held open in it (busy, as the document portal's mount is while the portal runs). With
// `locked`, the mount is made one namespace further out, so tearDown's namespace cannot
// unmount it (the kernel locks mounts a less privileged namespace inherits).
function tearDownWithMount(dir, { locked = false } = {}) {
  const doc = path.join(dir, "cache", "doc");
  mkdirSync(doc, { recursive: true });
  const script = `
    import { mountsUnder, tearDown } from ${JSON.stringify(path.join(here, "..", "..", "tests", "harness", "teardown.mjs"))};
    import { openSync, writeFileSync } from "node:fs";
    const [dir, doc, mount] = process.argv.slice(1);
    if (mount === "mount") (await import("node:child_process")).execFileSync("mount", ["-t", "tmpfs", "tmpfs", doc]);
    writeFileSync(doc + "/held", "x");
    const held = openSync(doc + "/held", "r");
    const before = mountsUnder(dir).map((m) => m.point);
    const warnings = [];
    const outcome = await tearDown(dir, { warn: (text) => warnings.push(text), graceMs: 2000 });
    console.log(JSON.stringify({ before, ...outcome, printed: warnings }));`;
  const inner = ["unshare", "--user", "--map-root-user", "--mount", process.execPath, "--input-type=module", "-e", script, dir, doc];
  const command = locked
    ? ["unshare", "--user", "--map-root-user", "--mount", "sh", "-c", 'mount -t tmpfs tmpfs "$0" && exec "$@"', doc, ...inner, "mounted"]
    : [...inner, "mount"];
  const output = execFileSync(command[0], command.slice(1), { encoding: "utf8" });
  return JSON.parse(output.trim().split("\n").at(-1));
}

describe("tear-down", () => {
  test("a folder with a busy mount in it is unmounted and removed", { skip: noNamespaces }, () => {
    const dir = folder();
    const outcome = tearDownWithMount(dir);
    assert.deepEqual(outcome.before, [path.join(dir, "cache", "doc")]);
    assert.deepEqual([outcome.removed, outcome.warnings], [true, []]);
    assert.equal(existsSync(dir), false);
  });

  test("a mount that will not let go leaves the folder as a warning, and the tear-down returns", { skip: noNamespaces }, () => {
    const dir = folder();
    const outcome = tearDownWithMount(dir, { locked: true });
    assert.equal(outcome.removed, false);
    assert.ok(outcome.warnings.some((text) => text.includes("could not unmount") && text.includes("cache/doc")), outcome.warnings.join("\n"));
    assert.ok(outcome.warnings.some((text) => text.includes(`left ${dir} behind`)), outcome.warnings.join("\n"));
    assert.deepEqual(outcome.printed, outcome.warnings);
    // What could go went: only the mount point is left, the mount gone with its namespace.
    assert.deepEqual(readdir(dir), ["cache"]);
  });

  test("the processes it is given end, with the children they started, before the folder goes", async () => {
    const dir = folder();
    // A shell with a child that ignores SIGTERM, as a service slow to end would, writing
    // into the folder until it is killed.
    const parent = spawn("sh", ["-c", `sh -c 'trap "" TERM; while :; do echo x >> "$0/log"; sleep 0.05; done' "$0" & wait`, dir], { stdio: "ignore" });
    const child = await until(() => descendantsOf(parent.pid).find((p) => p.pid !== parent.pid)?.pid, "the child to start");
    const outcome = await tearDown(dir, { pids: [parent.pid], graceMs: 1000, warn: () => {} });
    assert.equal(isRunning(child), false, "the child that ignored SIGTERM was killed");
    assert.deepEqual([outcome.removed, existsSync(dir)], [true, false]);
  });

  test("mounts are read from mountinfo with escaped names, the deepest first, only under the folder", () => {
    const mountinfo = [
      "22 1 0:21 / /tmp rw - tmpfs tmpfs rw",
      "40 22 0:40 / /tmp/run\\040one/cache/doc rw,nosuid - fuse.portal portal rw",
      "41 22 0:41 / /tmp/run\\040one rw - tmpfs tmpfs rw",
      "42 22 0:42 / /tmp/run\\040one-other/doc rw - tmpfs tmpfs rw",
    ].join("\n");
    assert.deepEqual(mountsUnder("/tmp/run one", mountinfo), [
      { point: "/tmp/run one/cache/doc", type: "fuse.portal" },
      { point: "/tmp/run one", type: "tmpfs" },
    ]);
  });
});

const readdir = (dir) => execFileSync("ls", ["-A", dir], { encoding: "utf8" }).split("\n").filter(Boolean);
