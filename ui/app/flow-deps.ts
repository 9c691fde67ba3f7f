// What the gate flows need besides the root and the command client: the storage
// of remembered credentials and of the last profile, and the two workspace
// operations run after a sign-in. Tests pass fakes for each.
import type { Commands } from "../ipc/commands";
import type { ProfileEntry } from "../model/records";
import type { RootGuards, RootPort } from "../model/root-state";
import { readLastProfile, writeLastProfile } from "../storage/last-profile";
import {
  clearRememberState,
  loadRememberState,
  saveRememberState,
  type RememberState,
} from "../storage/remember-state";

export type RememberStore = {
  load(): Promise<RememberState>;
  save(state: RememberState): Promise<void>;
  clear(): Promise<void>;
};

export type LastProfileStore = {
  read(): { profileId: string };
  write(profileId: string): void;
};

export type FlowDeps = {
  port: RootPort;
  api: Commands;
  remember: RememberStore;
  lastProfile: LastProfileStore;
  guards: RootGuards;
  loadProfiles(api: Commands, authorization: unknown): Promise<ProfileEntry[]>;
  loadSectors(port: RootPort, api: Commands): Promise<void>;
};

export const browserRememberStore: RememberStore = {
  load: () => loadRememberState(),
  save: (state) => saveRememberState(state),
  clear: () => clearRememberState(),
};

export const browserLastProfileStore: LastProfileStore = {
  read: readLastProfile,
  write: writeLastProfile,
};
