import { defineConfig } from "vitest/config";
import react from "@vitejs/plugin-react";

import { readBuildSettings } from "./build-settings.ts";

export default defineConfig({
  plugins: [react()],
  define: { __TARNWICK_SETTINGS__: JSON.stringify(readBuildSettings()) },
  server: { host: "127.0.0.1", port: 1420, strictPort: true },
  build: {
    outDir: "dist",
    emptyOutDir: true,
    target: "es2022",
    assetsInlineLimit: 0,
    // One script bundle and one stylesheet: the window host embeds a fixed set of files.
    chunkSizeWarningLimit: 1024,
    rolldownOptions: { output: { codeSplitting: false } },
  },
  test: {
    environment: "jsdom",
    setupFiles: ["tests/setup.ts"],
    include: ["**/*.test.{ts,tsx}"],
    exclude: ["node_modules/**", "dist/**", "tests/browser/**"],
  },
});
