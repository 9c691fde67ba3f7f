// The page is told how the window paints it, beside its channel: "cpu" without
// compositing, "gpu" with it. TARNWICK_RENDERING chooses the path; unset, the GL renderer
// does, and Xvfb's llvmpipe is software GL, which paints on the CPU. The page reads the
// value once at start, so it cannot be changed later.
import assert from "node:assert/strict";
import path from "node:path";
import { describe, test } from "node:test";

import { LauncherSession, makeTempDir, removeTree } from "../harness/launcher.mjs";
import { startPeer } from "../harness/peer.mjs";

describe("the drawing path the page is told", { timeout: 180000 }, () => {
  const cases = [
    // [TARNWICK_RENDERING, what the page reads]
    ["cpu", "cpu"],
    ["gpu", "gpu"],
    [null, "cpu"],
  ];
  for (const [rendering, told] of cases) {
    test(`with TARNWICK_RENDERING ${rendering ?? "unset"} under Xvfb: "${told}"`, async () => {
      const peer = await startPeer();
      const home = makeTempDir("drawing-path");
      const env = {
        LAUNCHER_REST_API_BASE_URL: peer.baseUrl,
        XDG_DATA_HOME: path.join(home, "data"),
        XDG_CACHE_HOME: path.join(home, "cache"),
      };
      // The runner's own environment may carry a choice; unset means unset here.
      const saved = process.env.TARNWICK_RENDERING;
      delete process.env.TARNWICK_RENDERING;
      let session;
      try {
        session = await LauncherSession.start({ env: rendering ? { ...env, TARNWICK_RENDERING: rendering } : env });
        const seen = await session.script(
          `const internals = window.__VANTR_INTERNALS__;
           const before = internals.drawing;
           try { internals.drawing = before === "cpu" ? "gpu" : "cpu"; } catch {}
           return { before, after: internals.drawing };`,
        );
        assert.deepEqual(seen, { before: told, after: told });
      } finally {
        if (saved !== undefined) process.env.TARNWICK_RENDERING = saved;
        await session?.stop();
        session?.cleanup();
        await peer.close();
        await removeTree(home);
      }
    });
  }
});
