// What the gate flows need besides the root and the command client: the storage
// of remembered credentials and of the last profile, and the two workspace
// operations run after a sign-in. Tests pass fakes for each.
import type { Commands } from "../ipc/commands";
import type { ProfileEntry } from "../model/records";
import type { RootGuards, RootPort } from "../model/root-state";
import { readLastProfile, writeLastProfile } from "../storage/last-profile";
import { storedRememberFlag } from "../storage/local-store";
import type { RememberState } from "../storage/remember-state";

export type RememberStore = {
  // Whether remembering is on, answered at once (the boot's first request carries it).
  remembers(): boolean;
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

// The sealed password's code (its records, WebCrypto, the keyring's vault key) is a chunk
// of its own, asked for by the boot's first read of the remembered credentials: the gate
// is drawn without it. One pending import, so saves and clears run in the order asked.
let rememberModule: Promise<typeof import("../storage/remember-state")> | null = null;
const remembering = () => (rememberModule ??= import("../storage/remember-state"));

const NOTHING_REMEMBERED: RememberState = { remember: false, login: "", password: "", methodName: "" };

export const browserRememberStore: RememberStore = {
  remembers: storedRememberFlag,
  // Like the reading itself, never rejects: a chunk that fails to load reads as nothing
  // remembered.
  load: () => remembering().then((module) => module.loadRememberState(), () => ({ ...NOTHING_REMEMBERED })),
  save: (state) => remembering().then((module) => module.saveRememberState(state)),
  clear: () => remembering().then((module) => module.clearRememberState()),
};

export const browserLastProfileStore: LastProfileStore = {
  read: readLastProfile,
  write: writeLastProfile,
};
