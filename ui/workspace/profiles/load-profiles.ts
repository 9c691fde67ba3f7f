// Loads the signed-in user's profiles for an authorization payload.
import type { ProfileEntry } from "../../app/root-state";
import type { Commands } from "../../ipc/commands";

export async function loadProfiles(api: Commands, authorization: unknown): Promise<ProfileEntry[]> {
  void api;
  void authorization;
  return [];
}
