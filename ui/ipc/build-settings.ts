// The page's build-time settings as one typed value.
import type { BuildSettings } from "../build-settings";

export const BUILD_SETTINGS: BuildSettings = __TARNWICK_SETTINGS__;
