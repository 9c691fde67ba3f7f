// Windows programs of the cross build under Wine, driven from Linux: the launcher's window
// (with the scripted web view of tests/windows/scripted_web_view.cpp, which takes the page's
// window commands on standard input) and window_poke.exe, which asks Win32 about the window
// or sends it what another program or the system would. The runner
// (run_wine_window_tests.sh) gives every test file its own Wine prefix, X screen and window
// manager, so the session's one launcher is this file's.
import { execFile, spawn } from "node:child_process";

import { until } from "./wait.mjs";

export const WINE = process.env.TARNWICK_WINE ?? "wine";
const POKE = process.env.TARNWICK_WINDOW_POKE;
if (!POKE) throw new Error("TARNWICK_WINDOW_POKE must name window_poke.exe");

// Runs a Windows program to its end: { code, stdout, stderr } (Wine's own notices stay in
// stderr). Rejects after `timeoutMs` with what the program wrote so far.
export function runWindows(exe, args = [], { env = {}, timeoutMs = 60000 } = {}) {
  return new Promise((resolve, reject) => {
    const child = execFile(WINE, [exe, ...args], { env: { ...process.env, ...env }, encoding: "utf8" },
      (error, stdout, stderr) => {
        clearTimeout(timer);
        if (error && typeof error.code !== "number") reject(error);
        else resolve({ code: child.exitCode, stdout, stderr });
      });
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`${exe} ${args.join(" ")} still runs after ${timeoutMs} ms`));
    }, timeoutMs);
  });
}

// What Win32 says of the launcher's window (window_poke.exe state), or null without one.
export async function windowState() {
  const { code, stdout, stderr } = await runWindows(POKE, ["state"]);
  if (code === 2) return null;
  if (code !== 0) throw new Error(`window_poke state ended with ${code}: ${stderr}`);
  return JSON.parse(stdout);
}

// Sends the window one of window_poke.exe's requests and returns what it printed.
export async function poke(request) {
  const { code, stdout, stderr } = await runWindows(POKE, [request]);
  if (code !== 0) throw new Error(`window_poke ${request} ended with ${code}: ${stderr}`);
  return stdout.trim();
}

// One launcher process under Wine whose web view is the scripted stand-in.
export class WineLauncher {
  static async start(exe, env) {
    const launcher = new WineLauncher();
    launcher.child = spawn(WINE, [exe], {
      env: { ...process.env, ...env },
      stdio: ["pipe", "pipe", "pipe"],
    });
    launcher.exit = new Promise((resolve) =>
      launcher.child.once("exit", (code, signal) => resolve({ code, signal })));
    launcher.child.stdout.setEncoding("utf8");
    let pending = "";
    launcher.child.stdout.on("data", (chunk) => {
      pending += chunk;
      const lines = pending.split("\n");
      pending = lines.pop();
      launcher.lines.push(...lines);
    });
    launcher.child.stderr.setEncoding("utf8");
    launcher.child.stderr.on("data", (chunk) => (launcher.stderr += chunk));
    await until(() => launcher.lines.includes("started") || launcher.status() !== null,
      "the launcher's window to host the web view", 60000);
    if (!launcher.lines.includes("started")) {
      throw new Error(`the launcher ended at start: ${launcher.status()}\n${launcher.stderr}`);
    }
    await until(async () => (await windowState())?.visible, "the launcher's window to be shown", 30000);
    return launcher;
  }

  constructor() {
    this.child = undefined;
    this.exit = undefined;
    /** @type {string[]} */
    this.lines = [];
    this.stderr = "";
  }

  // Sends a window command line; resolves with the answer's line once it has come.
  async command(line, timeoutMs = 20000) {
    const before = this.lines.filter((l) => l.startsWith(`${line} `)).length;
    this.child.stdin.write(`${line}\n`);
    return until(
      () => this.lines.filter((l) => l.startsWith(`${line} `))[before],
      `the answer to ${line}`,
      timeoutMs,
    );
  }

  // The answers to `line` that have come so far.
  answers(line) {
    return this.lines.filter((l) => l.startsWith(`${line} `));
  }

  // The exit status, or null while the process runs.
  status() {
    return this.child.exitCode;
  }

  async exited(timeoutMs = 60000) {
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error(`the launcher still runs after ${timeoutMs} ms`)), timeoutMs);
    });
    try {
      return (await Promise.race([this.exit, timeout])).code;
    } finally {
      clearTimeout(timer);
    }
  }

  async stop() {
    if (this.child.exitCode !== null || this.child.signalCode !== null) return;
    this.child.kill("SIGKILL");
    await this.exit;
    // Wine's process may outlive its loader for a moment: wait until its window is gone.
    await until(async () => (await windowState()) === null, "the killed launcher's window to go", 30000);
  }
}
