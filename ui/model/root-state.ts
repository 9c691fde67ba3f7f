// The state that outlives a screen, held by AppRoot, and the port through which the
// flows (boot, sign-in, workspace operations) read and change it. Flows are plain
// async functions over (RootPort, Commands) so tests drive them without React. Leaf
// module: features import it, it imports no feature.
import type { AuthMethod, JsonRecord, ProfileEntry, ServerEntry } from "./records";
import type { Screen } from "./screens";

export type RootState = {
  screen: Screen;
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
  screen: "boot",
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
  openScreen(screen: Screen): void;
}

// The root's guards that do not cause redraws.
export type RootGuards = { autoContinuedProfileId: string };

// Back to the login gate: forgets the signed-in lists and selections and the
// auto-continued profile; the form, the methods and the error stay. Sends no command.
export function returnToLogin(deps: { port: RootPort; guards: RootGuards }): void {
  deps.guards.autoContinuedProfileId = "";
  deps.port.set({
    screen: "login",
    profiles: [],
    servers: [],
    selectedProfileId: "",
    selectedServerId: "",
    selectedServer: null,
    serverSettings: null,
    launchState: null,
  });
}
