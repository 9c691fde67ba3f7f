// The state that outlives a screen, held by AppRoot, and the port through which the
// flows (boot, sign-in, workspace operations) read and change it. Flows are plain
// async functions over (RootPort, Commands) so tests drive them without React.
import type { Screen } from "./screens";

// Records read from the service stay loosely typed; the workspace readers normalise them.
export type JsonRecord = Record<string, unknown>;

export type AuthMethod = {
  name: string;
  displayName: string;
  visible: boolean;
  features: string[];
  details: unknown;
};

export type ProfileEntry = { id: string; title: string; raw: JsonRecord };

export type ServerEntry = {
  id: string;
  title: string;
  version: string;
  card_image: string;
  page_image: string;
  full_info?: JsonRecord;
  description?: string;
  raw: JsonRecord;
};

export type RootState = {
  scene: Screen;
  bootMessage: string;
  methods: AuthMethod[];
  methodName: string;
  login: string;
  password: string;
  remember: boolean;
  rememberHydrated: boolean;
  loading: boolean;
  error: string;
  profiles: ProfileEntry[];
  selectedProfileId: string;
  servers: ServerEntry[];
  selectedServerId: string;
  selectedServer: ServerEntry | null;
  serverSettings: JsonRecord | null;
  savingSettings: boolean;
  debugEnabled: boolean;
  closeAfterLaunch: boolean;
  launchState: JsonRecord | null;
};

export const INITIAL_BOOT_MESSAGE = "Инициализация терминала…";

export const initialRootState: RootState = {
  scene: "boot",
  bootMessage: INITIAL_BOOT_MESSAGE,
  methods: [],
  methodName: "",
  login: "",
  password: "",
  remember: false,
  rememberHydrated: false,
  loading: false,
  error: "",
  profiles: [],
  selectedProfileId: "",
  servers: [],
  selectedServerId: "",
  selectedServer: null,
  serverSettings: null,
  savingSettings: false,
  debugEnabled: false,
  closeAfterLaunch: false,
  launchState: null,
};

// What a flow may do to the root. `get` always returns the latest state (not a
// render-time snapshot), so a flow that awaited sees what happened meanwhile.
export interface RootPort {
  get(): RootState;
  set(patch: Partial<RootState>): void;
  openScene(scene: Screen): void;
}
