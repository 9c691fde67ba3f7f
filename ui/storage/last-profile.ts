// The id of the profile the user last continued with.
import { StorageKeys, readStored, writeStored } from "./local-store";

export function readLastProfile(): { profileId: string } {
  return { profileId: readStored(StorageKeys.lastProfileId) };
}

export function writeLastProfile(profileId: string): void {
  writeStored(StorageKeys.lastProfileId, profileId);
}
