// Build-time settings of the page, read from the environment of the build with
// defaults. vite.config.ts injects them as __TARNWICK_SETTINGS__ and refuses a build
// whose key texts do not have the lengths the stored-password format depends on.
export type BuildSettings = {
  siteUrl: string;
  inviteUrl: string;
  keyLabel: string;
  originFallback: string;
  agentFallback: string;
};

export const SETTING_LENGTHS = { keyLabel: 47, originFallback: 24, agentFallback: 13 } as const;

export function readBuildSettings(env: Record<string, string | undefined> = process.env): BuildSettings {
  const settings: BuildSettings = {
    siteUrl: (env.TARNWICK_SITE_URL || "https://tarnwick.example").replace(/\/+$/, ""),
    inviteUrl: env.TARNWICK_INVITE_URL || "https://tarnwick.example/discord",
    keyLabel: env.TARNWICK_KEY_LABEL || "tarnwick-launcher/remembered-pass/aes-gcm-key/1",
    originFallback: env.TARNWICK_ORIGIN_FALLBACK || "tarnwick://no-origin.app",
    agentFallback: env.TARNWICK_AGENT_FALLBACK || "unknown-agent",
  };
  for (const [name, length] of Object.entries(SETTING_LENGTHS)) {
    const value = settings[name as keyof typeof SETTING_LENGTHS];
    if (value.length !== length || !/^[\x20-\x7e]+$/.test(value)) {
      throw new Error(
        `build setting ${name} must be ${length} printable ASCII characters, got ${JSON.stringify(value)}`,
      );
    }
  }
  return settings;
}
