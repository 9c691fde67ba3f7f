// A page whose web process keeps dying must not leave a frameless window that nothing can
// close: the launcher reloads the page three times, then stops with the reason.
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { test } from "node:test";

import { LAUNCHER, makeTempDir, removeTree, sleep } from "./launcher.mjs";

// Parent and name of every process, from /proc.
function processTable() {
  const table = [];
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    try {
      const stat = readFileSync(`/proc/${entry}/stat`, "utf8");
      const name = stat.slice(stat.indexOf("(") + 1, stat.lastIndexOf(")"));
      const parent = Number(stat.slice(stat.lastIndexOf(")") + 2).split(" ")[1]);
      table.push({ pid: Number(entry), parent, name });
    } catch {
      // The process ended while the table was read.
    }
  }
  return table;
}

function webProcessesUnder(root) {
  const table = processTable();
  const family = new Set([root]);
  for (let grew = true; grew; ) {
    grew = false;
    for (const { pid, parent } of table) {
      if (family.has(parent) && !family.has(pid)) {
        family.add(pid);
        grew = true;
      }
    }
  }
  return table.filter(({ pid, name }) => family.has(pid) && name.startsWith("WebKitWebProces")).map(({ pid }) => pid);
}

test("a web process that keeps dying ends the launcher with the setup failure", async () => {
  const home = makeTempDir("web-process");
  const launcher = spawn(LAUNCHER, [], {
    env: {
      ...process.env,
      XDG_DATA_HOME: path.join(home, "data"),
      XDG_CACHE_HOME: path.join(home, "cache"),
      LAUNCHER_REST_API_BASE_URL: "http://127.0.0.1:9/api",
    },
    stdio: ["ignore", "ignore", "pipe"],
  });
  let stderr = "";
  launcher.stderr.on("data", (chunk) => (stderr += chunk));
  let ended = null;
  launcher.on("exit", (code, signal) => (ended = { code, signal }));

  // A process is killed only once it has run for a while: one that dies while WebKit still
  // reads its pid through the sandbox's socket makes WebKit itself stop the program.
  const firstSeen = new Map();
  const killed = new Set();
  const deadline = Date.now() + 90000;
  try {
    while (!ended && Date.now() < deadline) {
      for (const pid of webProcessesUnder(launcher.pid)) {
        if (killed.has(pid)) continue;
        if (!firstSeen.has(pid)) firstSeen.set(pid, Date.now());
        if (Date.now() - firstSeen.get(pid) < 3000) continue;
        killed.add(pid);
        process.kill(pid, "SIGKILL");
      }
      await sleep(100);
    }
    assert.ok(ended, `the launcher still runs after ${killed.size} web processes were killed`);
    assert.equal(ended.signal, "SIGABRT", stderr);
    assert.match(stderr, /Failed to setup app: the page's web process keeps crashing\n/);
    // The first process and its three replacements.
    assert.ok(killed.size >= 4, `only ${killed.size} web processes were killed`);
  } finally {
    if (!ended) launcher.kill("SIGKILL");
    await removeTree(home);
  }
});
