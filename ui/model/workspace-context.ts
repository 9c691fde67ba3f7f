// Everything a workspace screen or operation needs from the root. Leaf module: the root
// builds it, the workspace chunk reads it.
import type { Commands } from "../ipc/commands";
import type { RootGuards, RootPort, RootState } from "./root-state";

export type WorkspaceContext = {
  port: RootPort;
  api: Commands;
  state: RootState;
  returnToLogin: () => void;
  // Calls login_user_exit (failure ignored), then returns to the login gate.
  logout: () => Promise<void>;
  // Root guards that cause no redraw; returnToLogin resets autoContinuedProfileId.
  guards: RootGuards;
};
