// Values injected by the build (vite.config.ts).
declare const __TARNWICK_SETTINGS__: import("./build-settings").BuildSettings;
// The title-bar caption of each screen that has one, from model/screen-table.json.
declare const __SCREEN_CAPTIONS__: Partial<Record<keyof typeof import("./model/screen-table.json"), string>>;
