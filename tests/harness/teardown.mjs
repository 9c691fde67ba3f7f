// Ending what a run started and removing its folders without losing the run: desktop
// services started for a window (the document portal, the keyring) can outlive it and
// leave a mount in its folders (the portal's FUSE file system at $XDG_RUNTIME_DIR/doc, or
// $XDG_CACHE_HOME/doc without a runtime folder), where removing the folder fails with
// EBUSY. `childSession` gives a window a runtime folder and a session bus of its own, so
// whatever the bus starts ends with it; `tearDown` ends the processes, waits for them,
// unmounts what is mounted under the folder, then removes it, and reports a folder it
// cannot remove instead of throwing.
import { execFileSync, spawn } from "node:child_process";
import { existsSync, mkdirSync, readFileSync, realpathSync, rmSync } from "node:fs";
import path from "node:path";

import { descendantsOf, isRunning } from "./process_tree.mjs";
import { sleep, until } from "./wait.mjs";

// A path of /proc/self/mountinfo, where space, tab, newline and backslash are octal escapes.
const unescapeMountPath = (text) => text.replace(/\\([0-7]{3})/g, (_, octal) => String.fromCharCode(parseInt(octal, 8)));

// The mounts at or under `folder`: [{ point, type }], the deepest first (the order they
// must be unmounted in). `mountinfo` is the text of /proc/self/mountinfo.
export function mountsUnder(folder, mountinfo = readFileSync("/proc/self/mountinfo", "utf8")) {
  let root = path.resolve(folder);
  try {
    root = realpathSync(root);
  } catch {}
  const found = [];
  for (const line of mountinfo.split("\n")) {
    const fields = line.split(" ");
    const separator = fields.indexOf("-");
    if (fields.length < 5 || separator < 0) continue;
    const point = unescapeMountPath(fields[4]);
    if (point === root || point.startsWith(`${root}/`)) found.push({ point, type: fields[separator + 1] });
  }
  return found.sort((a, b) => b.point.split("/").length - a.point.split("/").length);
}

const tried = (command, args) => {
  try {
    execFileSync(command, args, { stdio: "ignore", timeout: 10000 });
    return true;
  } catch {
    return false;
  }
};

// Unmounts one mount: a FUSE file system through fusermount, as its owner may, and
// otherwise (or when that fails) lazily, which detaches it even while something still
// holds a file in it. Whether it is gone.
export function unmount({ point, type }) {
  if (type.startsWith("fuse")) {
    if (tried("fusermount3", ["-u", "-z", point]) || tried("fusermount", ["-u", "-z", point])) return true;
  }
  return tried("umount", ["-l", point]);
}

// Ends `pids` and every process below them: the tree is read first (a service started by
// a bus is its child until the bus ends), then each gets SIGTERM; those still running
// after `graceMs` get SIGKILL. Resolves once none of them runs.
export async function endProcesses(pids, { graceMs = 10000 } = {}) {
  const all = [...new Set(pids.filter(Boolean).flatMap((pid) => descendantsOf(pid).map((p) => p.pid)))];
  const signal = (name) => {
    for (const pid of all) {
      try {
        process.kill(pid, name);
      } catch {}
    }
  };
  signal("SIGTERM");
  const ended = () => all.every((pid) => !isRunning(pid));
  try {
    await until(ended, "the run's processes to end", graceMs);
  } catch {
    signal("SIGKILL");
    await until(ended, "the run's processes to end after SIGKILL", graceMs);
  }
}

// Ends what a run started, unmounts what is mounted under `folder` and removes it.
// { removed, warnings }: a folder that cannot be removed (a mount that does not let go)
// is a warning, given to `warn` too, never an exception.
export async function tearDown(folder, { pids = [], warn = (text) => console.warn(text), graceMs = 10000 } = {}) {
  const warnings = [];
  const note = (text) => {
    warnings.push(text);
    warn(text);
  };
  try {
    await endProcesses(pids, { graceMs });
  } catch (error) {
    note(`tear-down: ${error instanceof Error ? error.message : error}`);
  }
  for (const mount of mountsUnder(folder)) {
    if (!unmount(mount)) note(`tear-down: could not unmount ${mount.point} (${mount.type})`);
  }
  for (let attempt = 1; existsSync(folder); attempt += 1) {
    try {
      rmSync(folder, { recursive: true, force: true, maxRetries: 3, retryDelay: 200 });
    } catch (error) {
      if (attempt < 5) {
        // A process's last writes (Mesa's shader cache) may still land for a moment.
        await sleep(500);
        continue;
      }
      note(`tear-down: left ${folder} behind: ${error instanceof Error ? error.message : error}`);
      return { removed: false, warnings };
    }
  }
  return { removed: true, warnings };
}

// A runtime folder and a session bus for one window, in `home`: { env, pids }. `env` holds
// XDG_RUNTIME_DIR and DBUS_SESSION_BUS_ADDRESS for the window's process; `pids` (the bus)
// go to tearDown with the window's. The bus reads the desktop's own session configuration,
// so it starts on demand what a player's session would. Without dbus-daemon the window
// gets the runtime folder alone.
export async function childSession(home) {
  const runtime = path.join(home, "runtime");
  mkdirSync(runtime, { recursive: true, mode: 0o700 });
  const socket = path.join(runtime, "bus");
  const bus = spawn("dbus-daemon", ["--session", "--nofork", "--nopidfile", `--address=unix:path=${socket}`], {
    stdio: "ignore",
  });
  const failed = new Promise((resolve) => bus.once("error", () => resolve(true)));
  const listening = until(() => existsSync(socket), "the session bus to listen", 10000).then(() => false);
  if (await Promise.race([failed, listening]).catch(() => true)) {
    return { env: { XDG_RUNTIME_DIR: runtime }, pids: bus.pid ? [bus.pid] : [] };
  }
  return {
    env: { XDG_RUNTIME_DIR: runtime, DBUS_SESSION_BUS_ADDRESS: `unix:path=${socket}` },
    pids: [bus.pid],
  };
}
