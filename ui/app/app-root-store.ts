// The root state and the flow dependencies as plain objects made before React renders:
// main.tsx starts the boot with them at once, so its page channel calls are under way while
// React draws the first frame; AppRoot subscribes to the same state.
import { commands, type Commands } from "../ipc/commands";
import { initialRootState, type RootGuards, type RootState } from "../model/root-state";
import { loadWorkspace } from "../workspace/load-workspace";
import { browserLastProfileStore, browserRememberStore, type FlowDeps } from "./flow-deps";
import { bootTerminal } from "./gate-flows";
import { createRootPort } from "./root-port";

export type AppRootStore = {
  deps: FlowDeps;
  subscribe(listener: () => void): () => void;
  snapshot(): RootState;
  // Runs the boot the first time only.
  boot(): void;
};

export function createAppRootStore(api: Commands = commands, initial: RootState = initialRootState): AppRootStore {
  const listeners = new Set<() => void>();
  const port = createRootPort(() => listeners.forEach((listener) => listener()), initial);
  const guards: RootGuards = { autoContinuedProfileId: "" };
  const deps: FlowDeps = {
    port,
    api,
    guards,
    remember: browserRememberStore,
    lastProfile: browserLastProfileStore,
    // The two loads live in the workspace chunk; the boot has asked for it already.
    loadProfiles: async (client, authorization) => (await loadWorkspace()).loadProfiles(client, authorization),
    loadSectors: async (rootPort, client) => (await loadWorkspace()).loadSectors(rootPort, client),
  };
  let booted = false;
  return {
    deps,
    subscribe(listener) {
      listeners.add(listener);
      return () => listeners.delete(listener);
    },
    snapshot: port.get,
    boot() {
      if (booted) return;
      booted = true;
      void bootTerminal(deps);
      // The workspace loads while the boot talks to the service, so the first workspace
      // screen after a sign-in does not wait for its chunk.
      void loadWorkspace();
    },
  };
}
