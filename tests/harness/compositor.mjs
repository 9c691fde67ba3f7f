// The launcher's window as the Wayland compositor of run_wayland_tests.sh sees it: its
// frame's place and size, whether it is active and whether it is minimised, and under sway
// the output's picture. The client cannot learn these on Wayland, so they come from the
// compositor itself: KWin through a script run over its D-Bus interface (the script prints
// into KWin's log), sway through its IPC tree and grim (wlroots' screen copy). weston and
// mutter offer no such query.
import { execFile } from "node:child_process";
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { promisify } from "node:util";

import { until } from "./wait.mjs";

const run = promisify(execFile);
const APP_ID = "com.tarnwick.Launcher";

export const COMPOSITOR = process.env.TARNWICK_COMPOSITOR ?? null;

// True when launcherWindow() can answer under this compositor.
export const CAN_QUERY_WINDOW = COMPOSITOR === "kwin" || COMPOSITOR === "sway";

// True when outputPicture() can answer under this compositor.
export const CAN_PICTURE_OUTPUT = COMPOSITOR === "sway";

let scripts = 0;

async function kwinWindow() {
  const log = process.env.TARNWICK_COMPOSITOR_LOG;
  if (!log) throw new Error("TARNWICK_COMPOSITOR_LOG must name KWin's log");
  scripts += 1;
  const name = `tarnwick-query-${process.pid}-${scripts}`;
  const file = path.join(process.env.XDG_RUNTIME_DIR ?? "/tmp", `${name}.js`);
  writeFileSync(
    file,
    `const found = workspace.clientList().filter((c) => c.resourceClass == ${JSON.stringify(APP_ID)});
     print(${JSON.stringify(name)}, JSON.stringify(found.map((c) => ({
       x: c.frameGeometry.x, y: c.frameGeometry.y,
       width: c.frameGeometry.width, height: c.frameGeometry.height,
       active: c.active, minimized: c.minimized,
     }))));`,
  );
  const gdbus = (objectPath, method, ...args) =>
    run("gdbus", ["call", "--session", "--dest", "org.kde.KWin", "--object-path", objectPath,
                  "--method", method, ...args], { timeout: 10000, encoding: "utf8" });
  const loaded = await gdbus("/Scripting", "org.kde.kwin.Scripting.loadScript", file, name);
  const id = loaded.stdout.match(/-?\d+/)?.[0];
  if (id === undefined || Number(id) < 0) throw new Error(`KWin did not load the script: ${loaded.stdout}`);
  try {
    await gdbus(`/${id}`, "org.kde.kwin.Script.run");
    // KWin prints "js: <name> <json>" once the script has run.
    const line = await until(
      () => readFileSync(log, "utf8").split("\n").find((l) => l.includes(`js: ${name} `)),
      "KWin's script to print the launcher's window",
    );
    return JSON.parse(line.slice(line.indexOf(`${name} `) + name.length + 1));
  } finally {
    await gdbus("/Scripting", "org.kde.kwin.Scripting.unloadScript", name).catch(() => {});
  }
}

async function swayWindow() {
  const { stdout } = await run("swaymsg", ["-t", "get_tree", "--raw"], { timeout: 10000, encoding: "utf8" });
  const found = [];
  const walk = (node) => {
    if (node.app_id === APP_ID) {
      // sway has no minimised state: a window is on its workspace or in the scratchpad.
      found.push({ ...node.rect, active: node.focused, minimized: false });
    }
    for (const child of [...(node.nodes ?? []), ...(node.floating_nodes ?? [])]) walk(child);
  };
  walk(JSON.parse(stdout));
  return found;
}

// The launcher's windows: [{ x, y, width, height, active, minimized }], frame included.
export function launcherWindows() {
  if (COMPOSITOR === "kwin") return kwinWindow();
  if (COMPOSITOR === "sway") return swayWindow();
  throw new Error(`no window query under ${COMPOSITOR ?? "this display"}`);
}

// The whole output as the compositor shows it: { width, height, at(x, y) → [r, g, b] }.
export async function outputPicture() {
  if (COMPOSITOR !== "sway") throw new Error(`no output picture under ${COMPOSITOR ?? "this display"}`);
  const { stdout } = await run("grim", ["-t", "ppm", "-"], {
    timeout: 15000,
    encoding: "buffer",
    maxBuffer: 64 << 20,
  });
  // Binary PPM: "P6\n<width> <height>\n255\n", then packed RGB.
  const header = stdout.subarray(0, 64).toString("latin1").match(/^P6\s+(\d+)\s+(\d+)\s+255\s/);
  if (!header) throw new Error("grim did not write a binary PPM");
  const [whole, width, height] = [header[0], Number(header[1]), Number(header[2])];
  const rgb = stdout.subarray(whole.length);
  return {
    width,
    height,
    at: (x, y) => [...rgb.subarray((y * width + x) * 3, (y * width + x) * 3 + 3)],
  };
}
