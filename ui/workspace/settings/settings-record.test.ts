// Settings record edits: optional toggling, grouping, save payload and Java choice.
import { describe, expect, test } from "vitest";

import {
  effectiveCategory,
  javaOptionLabel,
  optionalGroups,
  savePayload,
  selectedJava,
  javaEntries,
  withFlag,
  withMemory,
  withOptional,
} from "./settings-record";

const optional = (name: string, extra: Record<string, unknown> = {}) => ({ name, enabled: false, ...extra });
const enabled = (settings: Record<string, unknown>) =>
  (settings.optionals as { name: string; enabled: boolean }[]).filter((entry) => entry.enabled).map((entry) => entry.name);

describe("withOptional", () => {
  test.each([
    ["switching on pulls in a dependency chain", [optional("A", { dependencies: ["B"] }), optional("B", { dependencies: ["C"] }), optional("C"), optional("D")], "A", true, ["A", "B", "C"]],
    ["a cycle switches both on and ends", [optional("A", { dependencies: ["B"] }), optional("B", { dependencies: ["A"] })], "A", true, ["A", "B"]],
    ["a hidden dependency is switched on", [optional("A", { dependencies: ["H"] }), optional("H", { visible: false })], "A", true, ["A", "H"]],
    ["an unknown dependency is skipped", [optional("A", { dependencies: ["ghost", "B"] }), optional("B")], "A", true, ["A", "B"]],
    ["a diamond visits the shared dependency once", [optional("A", { dependencies: ["B", "C"] }), optional("B", { dependencies: ["D"] }), optional("C", { dependencies: ["D"] }), optional("D")], "A", true, ["A", "B", "C", "D"]],
    ["switching off leaves its dependencies", [optional("A", { enabled: true, dependencies: ["B"] }), optional("B", { enabled: true })], "A", false, ["B"]],
    ["switching off a dependency leaves its dependant", [optional("A", { enabled: true, dependencies: ["B"] }), optional("B", { enabled: true })], "B", false, ["A"]],
    ["an unknown name changes nothing", [optional("A", { enabled: true })], "Z", true, ["A"]],
    ["a repeated name edits the last entry", [optional("A", { category: "first" }), optional("A", { category: "last" })], "A", true, ["A"]],
  ])("%s", (_case, optionals, name, on, expected) => {
    const before = structuredClone(optionals);
    const after = withOptional({ optionals }, name, on);
    expect(enabled(after)).toEqual(expected);
    expect(optionals).toEqual(before);
  });

  test("the last of two entries with one name is the one switched on", () => {
    const after = withOptional({ optionals: [optional("A", { category: "first" }), optional("A", { category: "last" })] }, "A", true);
    expect(after.optionals).toEqual([optional("A", { category: "first" }), optional("A", { category: "last", enabled: true })]);
  });

  test("switching off after a cycle leaves the other on", () => {
    const on = withOptional({ optionals: [optional("A", { dependencies: ["B"] }), optional("B", { dependencies: ["A"] })] }, "A", true);
    expect(enabled(withOptional(on, "B", false))).toEqual(["A"]);
  });
});

describe("optionalGroups and effectiveCategory", () => {
  const settings = {
    optionals: [
      optional("map", { category: "UI" }),
      optional("core"),
      optional("shaders", { category: "GFX", enabled: true }),
      optional("hud", { category: "UI", visible: false }),
      optional("fps", { category: "" }),
      optional("minimap", { category: "UI", info: "Карта", description: "ignored" }),
    ],
  };
  test("groups visible entries by first occurrence, without category under GLOBAL", () => {
    const groups = optionalGroups(settings);
    expect(groups.map((group) => [group.category, group.entries.map((entry) => entry.name)])).toEqual([
      ["UI", ["map", "minimap"]],
      ["GLOBAL", ["core", "fps"]],
      ["GFX", ["shaders"]],
    ]);
    expect(groups[0].entries[1].text).toBe("Карта");
  });

  test.each([
    ["keeps a chosen category that exists", "GFX", "GFX"],
    ["moves to the first when the chosen one is gone", "OLD", "UI"],
    ["starts on the first", "", "UI"],
  ])("%s", (_case, chosen, expected) => {
    expect(effectiveCategory(optionalGroups(settings), chosen)).toBe(expected);
  });

  test("no groups give no category", () => {
    expect(effectiveCategory(optionalGroups({ optionals: "nope" }), "UI")).toBe("");
  });
});

describe("savePayload", () => {
  test("adds enabled names beside every unchanged member", () => {
    const settings = {
      reservedMemoryMb: 4096,
      opaque: { kept: true },
      flags: [{ name: "FULLSCREEN", enabled: true }, { name: "AUTO_ENTER", enabled: false }],
      optionals: [optional("B", { enabled: true }), optional("hidden", { enabled: true, visible: false }), optional("off")],
    };
    expect(savePayload(settings)).toEqual({ ...settings, enabledFlags: ["FULLSCREEN"], enabledOptionals: ["B", "hidden"] });
  });

  test.each([
    ["non-list members give empty lists", { flags: null, optionals: "x" }, [], []],
    ["names that are not text are left out", { flags: [{ name: 5, enabled: true }, { name: "A", enabled: true }], optionals: [{ enabled: true }] }, ["A"], []],
    ["only true counts as enabled", { flags: [{ name: "A", enabled: "true" }, { name: "B", enabled: 1 }], optionals: [] }, [], []],
  ])("%s", (_case, settings, flags, optionals) => {
    expect(savePayload(settings)).toMatchObject({ enabledFlags: flags, enabledOptionals: optionals });
  });
});

describe("record edits", () => {
  test.each([
    ["a number", 4096, 4096],
    ["numeric text", "2048", 2048],
    ["not a number", "lots", 0],
  ])("memory from %s", (_case, value, stored) => {
    expect(withMemory({ reservedMemoryMb: 1, other: 1 }, value)).toEqual({ reservedMemoryMb: stored, other: 1 });
  });

  test("a flag switch sets every entry of that name", () => {
    const flags = [{ name: "A", enabled: false }, { name: "B", enabled: false }, { name: "A", enabled: false, note: 1 }];
    expect(withFlag({ flags }, "A", true).flags).toEqual([{ name: "A", enabled: true }, { name: "B", enabled: false }, { name: "A", enabled: true, note: 1 }]);
  });
});

describe("Java selector", () => {
  test.each([
    [{ majorVersion: 17, recommended: true }, "Java 17 [РЕКОМЕНДОВАНО]"],
    [{ majorVersion: "21" }, "Java 21"],
  ])("%j reads %j", (java, label) => {
    expect(javaOptionLabel(javaEntries({ javaVersions: [{ path: "/j", ...java }] })[0])).toBe(label);
  });

  const javaVersions = [{ path: "/j8" }, { path: "/j17", selected: true }];
  test.each([
    ["the stored path", { selectedJavaPath: "/custom", javaVersions }, "/custom"],
    ["the service's choice", { selectedJavaPath: "", javaVersions }, "/j17"],
    ["empty without either", { javaVersions: [{ path: "/j8" }] }, ""],
  ])("value is %s", (_case, settings, value) => {
    expect(selectedJava(settings)).toBe(value);
  });
});
