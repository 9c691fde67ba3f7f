// Opening, resetting and saving settings, local edits and the runtime switches.
import { describe, expect, test, vi } from "vitest";

import type { ServerEntry } from "../../model/records";
import { deferred, fakeCommands, fakeRoot } from "../../tests/fake-root";
import { editSettings, openControlPanel, openModules, resetSettings, saveSettings, settingsSector, toggleRuntimeSwitch } from "./settings-ops";
import { withMemory } from "./settings-record";

const opened = { id: "opened" } as ServerEntry;
const RECORD = { reservedMemoryMb: 2048, flags: [{ name: "FULLSCREEN", enabled: true }], optionals: [] };

describe("settingsSector", () => {
  test.each([
    ["the selected id", { selectedServerId: "sel", selectedServer: opened }, "sel"],
    ["the opened sector's id", { selectedServerId: "", selectedServer: opened }, "opened"],
    ["an opened sector with an empty id", { selectedServerId: "", selectedServer: { id: "" } as ServerEntry }, ""],
    ["none", { selectedServerId: "", selectedServer: null }, null],
  ])("%s", (_case, state, expected) => {
    expect(settingsSector(fakeRoot(state).state)).toBe(expected);
  });
});

describe("opening the two screens", () => {
  test("the control panel loads the record and the runtime switches", async () => {
    const root = fakeRoot({ selectedServerId: "s", error: "old", savingSettings: true });
    const api = fakeCommands({ getServerSettings: RECORD, getRuntimeSettings: { debugEnabled: true } });
    await openControlPanel(root, api);
    expect(api.getServerSettings).toHaveBeenCalledWith("s");
    expect(root.state).toMatchObject({ serverSettings: RECORD, debugEnabled: true, closeAfterLaunch: false, error: "", savingSettings: false });
    expect(root.screens).toEqual(["serverSettings"]);
  });

  test("a failed runtime fetch keeps the switches and still opens", async () => {
    const root = fakeRoot({ selectedServerId: "s", debugEnabled: true, closeAfterLaunch: true });
    await openControlPanel(root, fakeCommands({ getServerSettings: RECORD, getRuntimeSettings: new Error("down") }));
    expect(root.state).toMatchObject({ debugEnabled: true, closeAfterLaunch: true });
    expect(root.screens).toEqual(["serverSettings"]);
  });

  test.each([
    ["control panel", openControlPanel],
    ["modules", openModules],
  ])("a failed record fetch keeps the cockpit for the %s", async (_case, open) => {
    const root = fakeRoot({ selectedServerId: "s", screen: "serverDetails" });
    await open(root, fakeCommands({ getServerSettings: new Error("down"), getRuntimeSettings: {} }));
    expect(root.state.error).toBe("Сбой протокола");
    expect(root.screens).toEqual([]);
  });

  test.each([
    ["control panel", openControlPanel],
    ["modules", openModules],
  ])("the %s does nothing without a sector", async (_case, open) => {
    const root = fakeRoot({ error: "kept" });
    const api = fakeCommands({});
    await open(root, api);
    expect(api.getServerSettings).not.toHaveBeenCalled();
    expect(root.state.error).toBe("kept");
  });

  test.each([[null], [""], [[1, 2]]])("the modules screen stores %j as no record", async (answer) => {
    const root = fakeRoot({ selectedServer: opened, serverSettings: RECORD });
    const api = fakeCommands({ getServerSettings: answer });
    await openModules(root, api);
    expect(api.getServerSettings).toHaveBeenCalledWith("opened");
    expect(root.state.serverSettings).toBeNull();
    expect(root.screens).toEqual(["serverOptionals"]);
  });
});

describe("saveSettings", () => {
  test("sends the payload, reloads, and returns to the cockpit", async () => {
    const reloaded = { ...RECORD, reservedMemoryMb: 4096 };
    const root = fakeRoot({ selectedServerId: "s", serverSettings: RECORD, error: "old" });
    const api = fakeCommands({ saveServerSettings: {}, getServerSettings: reloaded });
    const saving = saveSettings(root, api);
    expect(root.state.savingSettings).toBe(true);
    await saving;
    expect(api.saveServerSettings).toHaveBeenCalledWith("s", { ...RECORD, enabledFlags: ["FULLSCREEN"], enabledOptionals: [] });
    expect(root.state).toMatchObject({ serverSettings: reloaded, error: "", savingSettings: false });
    expect(root.screens).toEqual(["serverDetails"]);
  });

  test.each([
    ["the save", { saveServerSettings: new Error("down"), getServerSettings: {} }],
    ["the reload", { saveServerSettings: {}, getServerSettings: new Error("down") }],
  ])("a failure of %s keeps the screen and the local copy", async (_case, answers) => {
    const edited = withMemory(RECORD, 8192);
    const root = fakeRoot({ selectedServerId: "s", screen: "serverSettings", serverSettings: edited });
    await saveSettings(root, fakeCommands(answers));
    expect(root.state).toMatchObject({ serverSettings: edited, error: "Сбой протокола", savingSettings: false });
    expect(root.screens).toEqual([]);
  });

  test.each([
    ["no sector", { serverSettings: RECORD }],
    ["no record", { selectedServerId: "s" }],
  ])("does nothing with %s", async (_case, state) => {
    const root = fakeRoot(state);
    const api = fakeCommands({});
    await saveSettings(root, api);
    expect(api.saveServerSettings).not.toHaveBeenCalled();
    expect(root.state.savingSettings).toBe(false);
  });
});

describe("resetSettings", () => {
  test("drops local edits and keeps the runtime switches", async () => {
    const root = fakeRoot({ selectedServerId: "s", serverSettings: withMemory(RECORD, 8192), debugEnabled: true, error: "x" });
    const api = fakeCommands({ getServerSettings: RECORD });
    await resetSettings(root, api);
    expect(root.state).toMatchObject({ serverSettings: RECORD, debugEnabled: true, error: "" });
    expect(api.getRuntimeSettings).not.toHaveBeenCalled();
  });

  test("a failure keeps the edits with the protocol failure", async () => {
    const edited = withMemory(RECORD, 8192);
    const root = fakeRoot({ selectedServerId: "s", serverSettings: edited });
    await resetSettings(root, fakeCommands({ getServerSettings: new Error("down") }));
    expect(root.state).toMatchObject({ serverSettings: edited, error: "Сбой протокола" });
  });
});

describe("editSettings", () => {
  test("edits a loaded record and ignores a missing one", () => {
    const root = fakeRoot({ serverSettings: RECORD });
    editSettings(root, (settings) => withMemory(settings, 1024));
    expect(root.state.serverSettings?.reservedMemoryMb).toBe(1024);
    const empty = fakeRoot();
    const edit = vi.fn();
    editSettings(empty, edit);
    expect(edit).not.toHaveBeenCalled();
    expect(empty.state.serverSettings).toBeNull();
  });
});

describe("toggleRuntimeSwitch", () => {
  test.each([
    ["debug on, answer with both", "debugEnabled", true, { debugEnabled: true, closeAfterLaunch: true }, { debugEnabled: true, closeAfterLaunch: true }],
    ["close on, answer without members", "closeAfterLaunch", true, {}, { debugEnabled: false, closeAfterLaunch: false }],
    ["debug off", "debugEnabled", false, { debugEnabled: false, closeAfterLaunch: true }, { debugEnabled: false, closeAfterLaunch: true }],
  ] as const)("%s", async (_case, name, on, answer, expected) => {
    const root = fakeRoot({ debugEnabled: !on, closeAfterLaunch: false });
    const pending = deferred();
    const api = fakeCommands({ saveRuntimeSettings: () => pending.promise });
    const toggling = toggleRuntimeSwitch(root, api, name, on);
    expect(root.state[name]).toBe(on);
    expect(api.saveRuntimeSettings).toHaveBeenCalledWith({ [name]: on });
    pending.resolve(answer);
    await toggling;
    expect(root.state).toMatchObject(expected);
  });

  test("a failed save puts the switch back with the protocol failure", async () => {
    const root = fakeRoot({ closeAfterLaunch: false, debugEnabled: true });
    await toggleRuntimeSwitch(root, fakeCommands({ saveRuntimeSettings: new Error("down") }), "closeAfterLaunch", true);
    expect(root.state).toMatchObject({ closeAfterLaunch: false, debugEnabled: true, error: "Сбой протокола" });
  });
});
