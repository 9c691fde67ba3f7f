// Runs tarnwick-devservice for the journey: a fresh process on a free port, its request
// log lines on standard error, what it writes to standard output, and its development
// request journal.
import { spawn } from "node:child_process";
import path from "node:path";

import { until } from "./wait.mjs";

export const DEVSERVICE = process.env.TARNWICK_DEVSERVICE;
if (!DEVSERVICE) throw new Error("TARNWICK_DEVSERVICE must name the development service executable");

const LISTENING = /^tarnwick-devservice: listening on (http:\/\/\S+\/api) /;
// "POST /api/runtime/shutdown 200 1.3 ms"
const REQUEST_LINE = /^(GET|POST|DELETE|PUT|PATCH|OPTIONS|HEAD) (\S+) (\d{3}) /;

// The launcher's time-out for one request: longer than a scenario step may run (four
// minutes), so a request the test holds is never cut short by the launcher. The journey
// holds the boot's method list while it pictures and audits the boot screen, which on a
// loaded machine can take as long as the audit's own two minutes of patience; a launcher
// that gave up first would show the gate with "Сбой инициализации терминала" and no
// methods, a fault of the test's making.
export const HELD_REQUEST_TIMEOUT_MS = 600000;

// The launcher's environment against `service`, with its data, cache and settings under
// `home` (the cache folder must exist). Requests wait long enough that only the program's
// own decisions, never its time-out, end one the test holds.
export function launcherEnv(service, home) {
  return {
    LAUNCHER_REST_API_BASE_URL: service.baseUrl,
    LAUNCHER_REST_API_TIMEOUT_MS: String(HELD_REQUEST_TIMEOUT_MS),
    XDG_DATA_HOME: path.join(home, "data"),
    XDG_CACHE_HOME: path.join(home, "cache"),
    XDG_CONFIG_HOME: path.join(home, "config"),
  };
}

export class DevService {
  // `stateDir` survives the process: a second start with it restores the saved session.
  // `options`: further command-line options of the service.
  static async start({ stateDir, timeScale, options = [] }) {
    const service = new DevService();
    service.process = spawn(
      DEVSERVICE,
      ["--port", "0", "--state-dir", stateDir, "--time-scale", String(timeScale), ...options],
      { stdio: ["ignore", "pipe", "pipe"] },
    );
    service.process.stdout.setEncoding("utf8");
    service.process.stdout.on("data", (chunk) => {
      service.stdout += chunk;
    });
    service.exit = new Promise((resolve) =>
      service.process.once("exit", (code, signal) => resolve({ code, signal })),
    );
    let pending = "";
    service.process.stderr.setEncoding("utf8");
    service.process.stderr.on("data", (chunk) => {
      pending += chunk;
      const lines = pending.split("\n");
      pending = lines.pop();
      service.lines.push(...lines);
    });
    const listening = await until(
      () => service.lines.map((line) => LISTENING.exec(line)).find(Boolean) ?? service.exitedEarly(),
      "the development service to listen",
      60000,
    );
    if (!Array.isArray(listening)) throw new Error(`development service ended: ${service.lines.join("\n")}`);
    service.baseUrl = listening[1];
    return service;
  }

  constructor() {
    /** @type {import("node:child_process").ChildProcessByStdio<null, import("node:stream").Readable, import("node:stream").Readable>} */
    this.process = undefined;
    /** @type {Promise<{ code: number | null, signal: NodeJS.Signals | null }>} */
    this.exit = undefined;
    // "http://127.0.0.1:<port>/api", known once the service listens.
    this.baseUrl = "";
    /** @type {string[]} */
    this.lines = [];
    // Everything written to standard output (the request log goes to standard error).
    this.stdout = "";
  }

  exitedEarly() {
    return this.process.exitCode !== null || this.process.signalCode !== null ? "ended" : null;
  }

  // Requests in the order the service logged them, as "METHOD /api/path STATUS".
  requestLines() {
    return this.lines
      .map((line) => REQUEST_LINE.exec(line))
      .filter(Boolean)
      .map(([, method, path, status]) => `${method} ${path} ${status}`);
  }

  /** @returns {Promise<any>} */
  async #journalCall(method) {
    const response = await fetch(`${this.baseUrl}/_dev/requests`, {
      method,
      signal: AbortSignal.timeout(20000),
    });
    if (!response.ok) throw new Error(`request journal answered ${response.status}`);
    return response.json();
  }

  // Every request to a known endpoint since the start or the last clear:
  // [{seq, method, path, body}], the path without the "/api" prefix.
  async journal() {
    const entries = await this.#journalCall("GET");
    return entries.map((entry) => ({ ...entry, path: entry.path.replace(/^\/api/, "") }));
  }

  async clearJournal() {
    await this.#journalCall("DELETE");
  }

  // Holds the process (SIGSTOP): connections are still accepted by the kernel but no
  // request is answered until resume().
  hold() {
    this.process.kill("SIGSTOP");
  }

  resume() {
    this.process.kill("SIGCONT");
  }

  // The exit of a process that ends by itself (after POST /runtime/shutdown).
  async ended(timeoutMs = 30000) {
    let timer;
    const timeout = new Promise((_, reject) => {
      timer = setTimeout(() => reject(new Error("the development service did not end")), timeoutMs);
    });
    try {
      return await Promise.race([this.exit, timeout]);
    } finally {
      clearTimeout(timer);
    }
  }

  async stop() {
    if (this.process.exitCode !== null || this.process.signalCode !== null) return;
    this.process.kill("SIGCONT");
    this.process.kill("SIGTERM");
    await this.ended(15000).catch(() => this.process.kill("SIGKILL"));
  }
}
