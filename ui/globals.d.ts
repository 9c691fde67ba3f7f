// Values injected by the build (vite.config.ts).
declare const __TARNWICK_SETTINGS__: import("./build-settings").BuildSettings;
