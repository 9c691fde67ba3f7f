// Screen identifiers: each value equals its key.
export const SCREENS = {
  boot: "boot",
  login: "login",
  profiles: "profiles",
  serverSelect: "serverSelect",
  serverDetails: "serverDetails",
  serverSettings: "serverSettings",
  serverOptionals: "serverOptionals",
  download: "download",
  debug: "debug",
} as const;

export type Screen = (typeof SCREENS)[keyof typeof SCREENS];
