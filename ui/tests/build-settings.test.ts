// Build-time settings: defaults, overrides and the lengths the password key depends on.
import { describe, expect, test } from "vitest";

import { readBuildSettings, SETTING_LENGTHS } from "../build-settings";

describe("readBuildSettings", () => {
  test("the defaults have the required lengths", () => {
    const settings = readBuildSettings({});
    expect(settings.keyLabel).toHaveLength(SETTING_LENGTHS.keyLabel);
    expect(settings.originFallback).toHaveLength(SETTING_LENGTHS.originFallback);
    expect(settings.agentFallback).toHaveLength(SETTING_LENGTHS.agentFallback);
  });

  test("a site address loses its trailing slashes so paths join cleanly", () => {
    expect(readBuildSettings({ TARNWICK_SITE_URL: "https://site.example//" }).siteUrl).toBe("https://site.example");
  });

  test.each([
    ["TARNWICK_KEY_LABEL", "short"],
    ["TARNWICK_KEY_LABEL", "é".repeat(47)],
    ["TARNWICK_ORIGIN_FALLBACK", "x".repeat(25)],
    ["TARNWICK_AGENT_FALLBACK", "x".repeat(12)],
  ])("%s=%j is refused", (name, value) => {
    expect(() => readBuildSettings({ [name]: value })).toThrow(/printable ASCII/);
  });

  test("values of the right length are taken", () => {
    const label = "k".repeat(47);
    expect(readBuildSettings({ TARNWICK_KEY_LABEL: label }).keyLabel).toBe(label);
  });
});
