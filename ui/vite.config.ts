import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

import { readBuildSettings } from "./build-settings.ts";
import SCREEN_NAMES from "./model/screen-table.json" with { type: "json" };

// Of the screen table's names the page shows only the captions; the components, classes
// and e2e keys are for the tests, so they stay out of the first script.
const SCREEN_CAPTIONS = Object.fromEntries(
  Object.entries(SCREEN_NAMES).flatMap(([screen, names]) => ("caption" in names ? [[screen, names.caption]] : [])),
);

export default defineConfig({
  plugins: [react()],
  define: {
    __TARNWICK_SETTINGS__: JSON.stringify(readBuildSettings()),
    __SCREEN_CAPTIONS__: JSON.stringify(SCREEN_CAPTIONS),
  },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    // WebKitGTK and Chromium both know module preloads; the polyfill would only add bytes.
    // The page shell keeps to its one script and one stylesheet: chunks are preloaded only
    // from script, when a dynamic import asks for them.
    modulePreload: {
      polyfill: false,
      resolveDependencies: (_file, deps, { hostType }) => (hostType === "html" ? [] : deps),
    },
    // The 3D skin viewer, the animation features, the workspace and the sealed password's
    // code load from their own chunks, so the gate does not wait for them; the window host embeds every file of
    // the build output.
    chunkSizeWarningLimit: 1024,
  },
  test: {
    environment: "jsdom",
    setupFiles: ["tests/setup.ts"],
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**", "tests/browser/**"],
  },
});
