// Starts tarnwick-launcher under WebKitWebDriver and drives it over WebDriver's HTTP API.
// Every driver request has a time-out: a session request to a program without automation
// support would otherwise hang.
import { spawn } from "node:child_process";
import { mkdtempSync, writeFileSync, readFileSync, existsSync, rmSync, chmodSync } from "node:fs";
import net from "node:net";
import os from "node:os";
import path from "node:path";

import { sleep, until } from "./wait.mjs";

// The waits, for the suites that start launchers.
export { sleep, until };

const REQUEST_TIMEOUT_MS = 20000;
export const LAUNCHER = process.env.TARNWICK_LAUNCHER;
if (!LAUNCHER) throw new Error("TARNWICK_LAUNCHER must name the launcher executable");

async function freePort() {
  const server = net.createServer();
  await new Promise((resolve) => server.listen(0, "127.0.0.1", () => resolve(null)));
  const { port } = /** @type {import("node:net").AddressInfo} */ (server.address());
  await new Promise((resolve) => server.close(resolve));
  return port;
}

// Removes a folder a launcher used. The web view's helper processes can still be writing
// their caches (Mesa's shader cache) for a moment after the launcher ended: try again a
// few times.
export async function removeTree(dir) {
  for (let attempt = 1; ; attempt += 1) {
    try {
      rmSync(dir, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
      return;
    } catch (error) {
      if (attempt === 10) throw error;
      await sleep(1000);
    }
  }
}

export function makeTempDir(prefix) {
  return mkdtempSync(path.join(os.tmpdir(), `tarnwick-${prefix}-`));
}

// Runs the launcher outside WebDriver, as a player starting it again would, and waits for
// its end: { code, signal, stderr }. `env` is added to this process's environment; a
// launcher still running after `timeoutMs` is killed and the promise rejects, with
// `whatRuns()` in the message when given.
/** @param {Record<string, string>} env @param {{ timeoutMs?: number, whatRuns?: () => string }} [options] */
export function runToEnd(env, { timeoutMs = 60000, whatRuns = () => "" } = {}) {
  return new Promise((resolve, reject) => {
    const child = spawn(LAUNCHER, [], {
      env: { ...process.env, ...env },
      stdio: ["ignore", "ignore", "pipe"],
    });
    let stderr = "";
    child.stderr.on("data", (chunk) => (stderr += chunk));
    const timer = setTimeout(() => {
      child.kill("SIGKILL");
      reject(new Error(`the launcher still runs after ${timeoutMs} ms ${whatRuns()}`));
    }, timeoutMs);
    child.on("exit", (code, signal) => {
      clearTimeout(timer);
      resolve({ code, signal, stderr });
    });
  });
}

// One launcher process in one WebDriver session. `env` is added to the launcher's
// environment (through the driver, whose environment the launcher inherits).
export class LauncherSession {
  static async start({ env = {}, runDir = makeTempDir("run") } = {}) {
    const session = new LauncherSession(runDir);
    await session.#start(env);
    return session;
  }

  constructor(runDir) {
    this.runDir = runDir;
  }

  async #start(env) {
    // The wrapper records the launcher's pid and exit status; WebKitWebDriver starts it.
    const wrapper = path.join(this.runDir, "launcher-wrapper.sh");
    writeFileSync(
      wrapper,
      [
        "#!/bin/sh",
        '"$TARNWICK_LAUNCHER" >"$TARNWICK_RUN_DIR/stdout" 2>"$TARNWICK_RUN_DIR/stderr" &',
        "pid=$!",
        'echo $pid > "$TARNWICK_RUN_DIR/pid"',
        "trap 'kill $pid 2>/dev/null' TERM INT",
        "wait $pid",
        "status=$?",
        'echo $status > "$TARNWICK_RUN_DIR/status"',
        "exit $status",
        "",
      ].join("\n"),
    );
    chmodSync(wrapper, 0o755);
    this.port = await freePort();
    this.driver = spawn("WebKitWebDriver", [`--port=${this.port}`, "--host=127.0.0.1"], {
      stdio: ["ignore", "ignore", "inherit"],
      env: {
        ...process.env,
        ...env,
        TARNWICK_LAUNCHER: LAUNCHER,
        TARNWICK_RUN_DIR: this.runDir,
      },
    });
    await until(
      () => this.#raw("GET", "/status").then((s) => s?.value?.ready, () => false),
      "WebKitWebDriver to listen",
    );
    const created = await this.#raw("POST", "/session", {
      capabilities: {
        alwaysMatch: {
          "webkitgtk:browserOptions": { binary: wrapper, args: [] },
          timeouts: { script: 15000, pageLoad: 20000, implicit: 0 },
        },
      },
    });
    if (!created?.value?.sessionId) {
      throw new Error(`no session: ${JSON.stringify(created)}`);
    }
    this.id = created.value.sessionId;
    await until(
      () => this.script("return document.readyState === 'complete'").catch(() => false),
      "the page to load",
    );
  }

  // The WebDriver answer as JSON: {value: …}; `failed` when the driver answered with an
  // error status.
  /** @returns {Promise<any>} */
  async #raw(method, route, body) {
    const response = await fetch(`http://127.0.0.1:${this.port}${route}`, {
      method,
      headers: { "content-type": "application/json" },
      body: body === undefined ? undefined : JSON.stringify(body),
      signal: AbortSignal.timeout(REQUEST_TIMEOUT_MS),
    });
    /** @type {any} */
    const answer = await response.json();
    return { ...answer, failed: !response.ok };
  }

  // A driver error comes with an error status; a script's own result may well be an
  // object with an `error` member (a shown failure text) and is returned as it is.
  async command(method, route, body) {
    const answer = await this.#raw(method, `/session/${this.id}${route}`, body);
    if (answer.failed) {
      throw new Error(`${answer.value?.error}: ${answer.value?.message}`);
    }
    return answer.value;
  }

  script(source, args = []) {
    return this.command("POST", "/execute/sync", { script: source, args });
  }

  // Calls the page channel from page script: { ok: value } or { err: { type, text } }.
  invoke(cmd, args = {}) {
    return this.command("POST", "/execute/async", {
      script: `const [cmd, args, done] = arguments;
        window.__VANTR_INTERNALS__.invoke(cmd, args).then(
          (value) => done({ ok: value === undefined ? "undefined" : value }),
          (error) => done({ err: { type: typeof error, text: String(error) } }));`,
      args: [cmd, args],
    });
  }

  // Starts a page channel call without waiting for its answer, for calls that may end the
  // process: the call is made after the script has returned, and a session that is already
  // gone when the driver asks for the script's result is not an error here.
  async fire(cmd, args = {}) {
    await this.script(
      `const [cmd, args] = arguments;
       setTimeout(() => window.__VANTR_INTERNALS__.invoke(cmd, args).catch(() => {}), 0);`,
      [cmd, args],
    ).catch(() => {});
  }

  status() {
    const file = path.join(this.runDir, "status");
    return existsSync(file) ? Number(readFileSync(file, "utf8").trim()) : null;
  }

  // The launcher's exit status once it has ended by itself.
  exited(timeoutMs = 20000) {
    return until(() => this.status() !== null && { status: this.status() }, "the launcher to end",
                 timeoutMs).then((r) => r.status);
  }

  // What the launcher and its WebKit processes wrote so far: { stdout, stderr }.
  output() {
    const read = (name) => {
      const file = path.join(this.runDir, name);
      return existsSync(file) ? readFileSync(file, "utf8") : "";
    };
    return { stdout: read("stdout"), stderr: read("stderr") };
  }

  pid() {
    const file = path.join(this.runDir, "pid");
    return existsSync(file) ? Number(readFileSync(file, "utf8").trim()) : null;
  }

  // Ends the session (which closes the window) and the driver; kills a launcher that is
  // still running after that.
  async stop() {
    if (this.id && this.status() === null) {
      await this.#raw("DELETE", `/session/${this.id}`).catch(() => {});
      await this.exited(10000).catch(() => {});
    }
    const pid = this.pid();
    if (pid && this.status() === null) {
      try {
        process.kill(pid, "SIGKILL");
      } catch {}
    }
    if (this.driver && this.driver.exitCode === null) {
      this.driver.kill("SIGTERM");
      await new Promise((resolve) => this.driver.once("exit", resolve));
    }
  }

  // Removes the run directory; TARNWICK_SHOW_LAUNCHER_OUTPUT=1 prints the launcher's
  // output first, for a run that needs it.
  cleanup() {
    if (process.env.TARNWICK_SHOW_LAUNCHER_OUTPUT) {
      const { stdout, stderr } = this.output();
      if (stdout || stderr) process.stderr.write(`launcher output:\n${stdout}${stderr}\n`);
    }
    rmSync(this.runDir, { recursive: true, force: true });
  }
}
