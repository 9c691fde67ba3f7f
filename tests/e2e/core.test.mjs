// The launcher's core in the real window, for a display other than the X one the other
// window tests use (CTest runs it on Wayland under weston): it boots to the gate, a typed
// sign-in reaches the citizen registry with the walking 3D preview, and the close button
// runs the exit work.
import assert from "node:assert/strict";
import { mkdirSync, readFileSync } from "node:fs";
import path from "node:path";
import { after, describe, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree } from "../harness/launcher.mjs";
import { DevService, launcherEnv } from "../harness/devservice.mjs";
import { PATIENCE_MS, Player, signIn } from "../harness/player.mjs";
import { SCREEN, SELECT } from "../harness/screens.mjs";

const WORLD = JSON.parse(
  readFileSync(path.join(import.meta.dirname, "..", "..", "devservice", "data", "world.json"), "utf8"),
);
const DEMO = WORLD.users.find((user) => user.login === "demo");

// Once a step fails the later ones are skipped: they would only fail for the same reason.
let failedStep = null;
function step(name, body) {
  test(name, { timeout: 240000 }, async (t) => {
    if (failedStep) {
      t.skip(`after "${failedStep}" failed`);
      return;
    }
    try {
      await body();
    } catch (error) {
      failedStep = name;
      throw error;
    }
  });
}

describe(`the launcher's core on ${process.env.GDK_BACKEND ?? "the default display"}`, { timeout: 600000 }, () => {
  const home = makeTempDir("core");
  mkdirSync(path.join(home, "cache"));
  let service;
  let session;
  let player;

  after(async () => {
    await session?.stop();
    session?.cleanup();
    await service?.stop();
    await removeTree(home);
  });

  step("boots to the login gate", async () => {
    if (process.env.GDK_BACKEND === "wayland") {
      // No X display to fall back on: a window that shows is a Wayland one.
      assert.equal(process.env.DISPLAY, undefined);
      assert.ok(process.env.WAYLAND_DISPLAY);
    }
    service = await DevService.start({ stateDir: path.join(home, "service-state"), timeScale: 1 });
    session = await LauncherSession.start({ env: launcherEnv(service, home) });
    player = new Player(session, { screenshots: path.join(home, "screenshots") });
    await player.screen(SCREEN.gate);
    assert.equal(await session.script("return location.href"), "vantr://localhost/");
    const size = await session.script("return [window.innerWidth, window.innerHeight]");
    assert.deepEqual(size, [900, 600]);
  });

  step("a typed sign-in reaches the registry with the walking 3D preview", async () => {
    // The demo user has two profiles: the registry waits for a choice.
    await signIn(player, { login: DEMO.login, password: DEMO.password });
    await player.screen(SCREEN.registry);
    const preview = "[data-testid=skin-preview]";
    const webgl = await player.script(
      `const canvas = document.querySelector(arguments[0]);
       return Boolean(canvas && (canvas.getContext("webgl2") ?? canvas.getContext("webgl")));`,
      [preview],
    );
    assert.equal(webgl, true, "the preview draws with WebGL");
    const first = await player.elementPixels(preview);
    assert.ok(first.some((byte) => byte !== first[0]), "the preview shows something");
    await player.waitFor(async () => !(await player.elementPixels(preview)).equals(first), "the skin preview to move");
  });

  step("the close button signs out, shuts the service down and ends with status 0", async () => {
    const linesBefore = service.requestLines().length;
    const pressed = await player.find(SELECT.close);
    // The window may be gone before the driver answers the click.
    await session.command("POST", `/element/${Player.elementId(pressed)}/click`, {}).catch(() => {});
    assert.equal(await session.exited(PATIENCE_MS), 0);
    const seen = service
      .requestLines()
      .slice(linesBefore)
      .filter((line) => !line.includes("/api/assets/") && !line.startsWith("GET "));
    assert.deepEqual(seen, ["POST /api/auth/user-exit 200", "POST /api/runtime/shutdown 200"]);
  });
});
