// Continuing with a profile and the rule that continues by itself when the registry
// holds a single profile.
import type { Commands } from "../../ipc/commands";
import type { RootPort, RootState } from "../../model/root-state";
import { loadSectors } from "../sectors/sector-ops";

export type ProfileStore = (profileId: string) => void;

export async function continueWithProfile(
  port: RootPort,
  api: Commands,
  storeLastProfile: ProfileStore,
  id: string,
): Promise<void> {
  const entry = port.get().profiles.find((profile) => profile.id === id);
  if (!entry) return;
  port.set({ error: "", selectedProfileId: entry.id });
  storeLastProfile(entry.id);
  await loadSectors(port, api);
}

// The profile id to continue with by itself, or null. `autoContinuedId` is the id the
// root already continued with once during this sign-in.
export function autoContinueTarget(
  state: Pick<RootState, "screen" | "profiles" | "selectedProfileId">,
  autoContinuedId: string,
): string | null {
  if (state.screen !== "profiles") return null;
  if (state.profiles.length !== 1) return null;
  if (state.selectedProfileId === "") return null;
  if (state.selectedProfileId === autoContinuedId) return null;
  return state.selectedProfileId;
}

// The registry's highlighted profile: the selected one, else the first, else none.
export function highlightedProfile<T extends { id: string }>(profiles: T[], selectedId: string): T | null {
  return profiles.find((profile) => profile.id === selectedId) ?? profiles[0] ?? null;
}
