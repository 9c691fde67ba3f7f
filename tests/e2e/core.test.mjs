// The launcher's core in the real window, for a display other than the X one the other
// window tests use (CTest runs it on Wayland under weston, mutter, KWin and sway): it boots
// to the gate in a 900 x 600 page, a typed sign-in reaches the citizen registry with the
// walking 3D preview, a second start hands over to it and ends with status 0, and the close
// button runs the exit work. Where the compositor can say where the window is (KWin, sway),
// it is centred without a frame of the compositor's; on KWin a minimised window comes back
// at the second start; on sway the output's picture shows the desktop through the corners.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, describe } from "node:test";

import {
  CAN_PICTURE_OUTPUT,
  CAN_QUERY_WINDOW,
  COMPOSITOR,
  launcherWindows,
  outputPicture,
} from "../harness/compositor.mjs";
import { DevService, launcherEnv } from "../harness/devservice.mjs";
import { LauncherSession, makeTempDir, removeTree, runToEnd } from "../harness/launcher.mjs";
import { startPeer } from "../harness/peer.mjs";
import { PATIENCE_MS, Player, signIn } from "../harness/player.mjs";
import { SCREEN, SELECT } from "../harness/screens.mjs";
import { orderedSteps } from "../harness/steps.mjs";
import { DEMO } from "../harness/world.mjs";

// One ordered scenario: a failed step skips the rest.
const step = orderedSteps();

const display = COMPOSITOR ?? process.env.GDK_BACKEND ?? "the default display";
const noWindowQuery = !CAN_QUERY_WINDOW && `${display} does not say where a window is`;

describe(`the launcher's core on ${display}`, { timeout: 600000 }, () => {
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

  step("the compositor centres the window and draws no frame around it", async () => {
    const screen = await session.script("return [screen.width, screen.height]");
    const [shown] = await player.waitFor(async () => {
      const windows = await launcherWindows();
      return windows.length === 1 && windows;
    }, "the compositor to list the window");
    const { x, y, width, height } = shown;
    // Its frame is the page's 900 x 600 and nothing more, in the middle of the output.
    assert.deepEqual({ x, y, width, height },
                     { x: (screen[0] - 900) / 2, y: (screen[1] - 600) / 2, width: 900, height: 600 });
  }, { skip: noWindowQuery });

  step("the desktop shows through the window's rounded corners", async () => {
    const [{ x, y, width, height }] = await launcherWindows();
    const picture = await outputPicture();
    const desktop = picture.at(x - 20, y + height / 2);
    assert.notDeepEqual(picture.at(x + width / 2, y + height / 2), desktop, "the page is drawn");
    const corners = [[x + 1, y + 1], [x + width - 2, y + 1], [x + 1, y + height - 2],
                     [x + width - 2, y + height - 2]];
    assert.deepEqual(corners.map(([cx, cy]) => picture.at(cx, cy)), corners.map(() => desktop));
  }, { skip: !CAN_PICTURE_OUTPUT && `${display} offers no picture of its output` });

  step("a typed sign-in reaches the registry with the walking 3D preview", async () => {
    // The demo user has two profiles: the registry waits for a choice.
    await signIn(player, { login: DEMO.login, password: DEMO.password });
    await player.screen(SCREEN.registry);
    // The preview's canvas comes once the 3D library's own chunk has loaded, after the
    // registry is shown.
    const preview = "[data-testid=skin-preview]";
    await player.find(preview);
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

  step("a second start hands over to the running launcher and ends with status 0", async () => {
    const unused = await startPeer();
    try {
      // Only KWin can both minimise the window and say so.
      const minimise = COMPOSITOR === "kwin";
      if (minimise) {
        assert.deepEqual(await session.invoke("window_minimize"), { ok: null });
        await player.waitFor(async () => (await launcherWindows())[0]?.minimized, "KWin to minimise the window");
      }
      const second = await runToEnd({ ...launcherEnv(service, home), LAUNCHER_REST_API_BASE_URL: unused.baseUrl });
      assert.deepEqual({ code: second.code, signal: second.signal }, { code: 0, signal: null }, second.stderr);
      assert.deepEqual(unused.paths(), [], "the second start contacted no service");
      assert.equal(session.status(), null, "the first launcher runs on");
      await player.screen(SCREEN.registry);
      if (minimise) {
        const back = await player.waitFor(async () => {
          const [shown] = await launcherWindows();
          return shown && !shown.minimized && shown.active && shown;
        }, "the window to come back and take the focus");
        assert.equal(back.width, 900);
      }
    } finally {
      await unused.close();
    }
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
