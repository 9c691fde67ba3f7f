// Start-up failures are fatal: the message on standard error, then an abnormal end, and no
// window.
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import { test } from "node:test";

test("without a display the launcher stops with the application error", () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawnSync(process.env.TARNWICK_LAUNCHER, [], { env, encoding: "utf8", timeout: 20000 });
  assert.equal(run.signal, "SIGABRT");
  assert.equal(run.status, null);
  assert.match(run.stderr, /^error while running vantr application: cannot open the display\n/);
});
