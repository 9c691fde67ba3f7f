// temp_root.sh, as the runners source it: one root named after the test's CTest name, the
// run's TMPDIR, removed when the run ends, whether it ends by itself or by a signal to it
// (Ctrl-C, a TERM or HUP to its process group), and kept where TARNWICK_KEEP_TEMP asks.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { existsSync, mkdtempSync, rmSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { after, describe, test } from "node:test";

const SCRIPT = new URL("./temp_root.sh", import.meta.url).pathname;
const outer = mkdtempSync(path.join(os.tmpdir(), "tarnwick-harness_temp_root-"));

// A runner of `tests/window/close.test.mjs` that prints its root and TMPDIR, then waits
// for the end `body` picks (a short sleep, or one a signal cuts short).
function runner({ body, env = {} }) {
  const script = `test_file=tests/window/close.test.mjs; . '${SCRIPT}'; echo "$temp_root $TMPDIR"; ${body}`;
  const child = spawn("sh", ["-c", script], {
    detached: true,
    env: { ...process.env, TMPDIR: outer, TARNWICK_KEEP_TEMP: "", ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  let err = "";
  child.stdout.on("data", (chunk) => (out += chunk));
  child.stderr.on("data", (chunk) => (err += chunk));
  const printed = new Promise((resolve) => child.stdout.on("data", () => out.includes("\n") && resolve(out)));
  const ended = new Promise((resolve) => child.on("exit", (code, signal) => resolve({ code, signal })));
  return { child, printed, ended, root: () => out.split(" ")[0], tmpdir: () => out.trim().split(" ")[1], err: () => err };
}

describe("temp_root.sh", { timeout: 60000 }, () => {
  after(() => rmSync(outer, { recursive: true, force: true }));

  for (const { how, signal, status } of [
    { how: "it ends by itself", signal: null, status: 0 },
    { how: "Ctrl-C ends it", signal: "SIGINT", status: 130 },
    { how: "a TERM ends it", signal: "SIGTERM", status: 143 },
    { how: "a HUP ends it", signal: "SIGHUP", status: 129 },
  ]) {
    test(`the root, named after the test and the run's TMPDIR, is removed when ${how}`, async () => {
      const run = runner({ body: signal ? "sleep 30" : "sleep 0.2" });
      await run.printed;
      assert.match(path.basename(run.root()), /^tarnwick-window_close-[A-Za-z0-9]{6}$/);
      assert.equal(path.dirname(run.root()), outer);
      assert.equal(run.tmpdir(), run.root());
      assert.ok(existsSync(run.root()), "the root is there while the run lasts");
      if (signal) process.kill(-run.child.pid, signal);
      const { code } = await run.ended;
      assert.equal(code, status);
      assert.equal(existsSync(run.root()), false, "the root is gone");
    });
  }

  test("TARNWICK_KEEP_TEMP=1 keeps the root and says where it is", async () => {
    const run = runner({ body: "true", env: { TARNWICK_KEEP_TEMP: "1" } });
    await run.printed;
    assert.equal((await run.ended).code, 0);
    assert.ok(existsSync(run.root()));
    assert.equal(run.err(), `temporary root kept: ${run.root()}\n`);
  });
});
