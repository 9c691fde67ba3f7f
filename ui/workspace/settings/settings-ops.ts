// Control panel and modules operations over the root: loading, resetting and saving the
// sector's settings record, local edits, and the two runtime switches saved one by one.
import type { Commands } from "../../ipc/commands";
import type { JsonRecord } from "../../model/records";
import type { RootPort, RootState } from "../../model/root-state";
import { isRecord } from "../lenient";
import { savePayload } from "./settings-record";

export const PROTOCOL_FAILURE = "Сбой протокола";

export type RuntimeSwitch = "debugEnabled" | "closeAfterLaunch";

// The sector the settings belong to: the selected id, else the opened sector's id.
export function settingsSector(state: RootState): string | null {
  if (state.selectedServerId !== "") return state.selectedServerId;
  return state.selectedServer ? state.selectedServer.id : null;
}

const settingsRecord = (answer: unknown): JsonRecord | null => (isRecord(answer) ? answer : null);

const runtimeSettings = (answer: unknown) => ({
  debugEnabled: isRecord(answer) && answer.debugEnabled === true,
  closeAfterLaunch: isRecord(answer) && answer.closeAfterLaunch === true,
});

export async function openControlPanel(port: RootPort, api: Commands): Promise<void> {
  const sector = settingsSector(port.get());
  if (sector === null) return;
  port.set({ error: "", savingSettings: false });
  try {
    port.set({ serverSettings: settingsRecord(await api.getServerSettings(sector)) });
  } catch {
    port.set({ error: PROTOCOL_FAILURE });
    return;
  }
  try {
    port.set(runtimeSettings(await api.getRuntimeSettings()));
  } catch {
    // the switches keep their previous values
  }
  port.openScreen("serverSettings");
}

export async function openModules(port: RootPort, api: Commands): Promise<void> {
  const sector = settingsSector(port.get());
  if (sector === null) return;
  port.set({ error: "" });
  try {
    port.set({ serverSettings: settingsRecord(await api.getServerSettings(sector)) });
  } catch {
    port.set({ error: PROTOCOL_FAILURE });
    return;
  }
  port.openScreen("serverOptionals");
}

// Drops the local edits by loading the record again; the runtime switches stay.
export async function resetSettings(port: RootPort, api: Commands): Promise<void> {
  const sector = settingsSector(port.get());
  if (sector === null) return;
  try {
    port.set({ serverSettings: settingsRecord(await api.getServerSettings(sector)), error: "" });
  } catch {
    port.set({ error: PROTOCOL_FAILURE });
  }
}

export async function saveSettings(port: RootPort, api: Commands): Promise<void> {
  const state = port.get();
  const sector = settingsSector(state);
  if (sector === null || state.serverSettings === null) return;
  port.set({ savingSettings: true });
  try {
    await api.saveServerSettings(sector, savePayload(state.serverSettings));
    port.set({ serverSettings: settingsRecord(await api.getServerSettings(sector)), error: "" });
    port.openScreen("serverDetails");
  } catch {
    port.set({ error: PROTOCOL_FAILURE });
  } finally {
    port.set({ savingSettings: false });
  }
}

// Applies a local edit to the record in memory; nothing happens while it is not loaded.
export function editSettings(port: RootPort, edit: (settings: JsonRecord) => JsonRecord): void {
  const settings = port.get().serverSettings;
  if (settings !== null) port.set({ serverSettings: edit(settings) });
}

// Shows the new value at once, saves only that member, then takes both switches from
// the answer; a failed save puts the switch back.
export async function toggleRuntimeSwitch(
  port: RootPort,
  api: Commands,
  name: RuntimeSwitch,
  on: boolean,
): Promise<void> {
  const previous = port.get()[name];
  port.set({ [name]: on });
  try {
    port.set(runtimeSettings(await api.saveRuntimeSettings({ [name]: on })));
  } catch {
    port.set({ [name]: previous, error: PROTOCOL_FAILURE });
  }
}
