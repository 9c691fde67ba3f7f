// Loads the signed-in user's profiles for an authorization payload: by the user's uuid
// first, and from the current-user list when that gives nothing.
import type { Commands } from "../../ipc/commands";
import type { ProfileEntry } from "../../model/records";
import { isRecord } from "../lenient";
import { readProfileList } from "./profile-entry";

const USER_UUID_MEMBERS = ["uuid", "UUID", "userUuid", "userUUID", "id", "userId"] as const;

// The first member that is set and not empty, 0 or false; undefined when there is none.
export function userUuidOf(authorization: unknown): unknown {
  if (!isRecord(authorization)) return undefined;
  for (const name of USER_UUID_MEMBERS) {
    if (authorization[name]) return authorization[name];
  }
  return undefined;
}

// A failure of the by-uuid fetch is absorbed; a failure of the fallback propagates.
export async function loadProfiles(api: Commands, authorization: unknown): Promise<ProfileEntry[]> {
  const userUuid = userUuidOf(authorization);
  if (userUuid !== undefined) {
    try {
      const entries = readProfileList(await api.getProfilesByUuid(String(userUuid)));
      if (entries.length > 0) return entries;
    } catch {
      // fall through to the current user's profiles
    }
  }
  return readProfileList(await api.getCurrentUserProfiles());
}
