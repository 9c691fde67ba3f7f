// One row of the screen table: the window frame's settings and the body to render.
import type { ReactNode } from "react";

import type { Commands } from "../ipc/commands";
import type { RootGuards } from "./flow-deps";
import type { RootPort, RootState } from "./root-state";

export type WindowProps = {
  // Caption of the title bar; absent means the frame's default caption.
  title?: string;
  showBack: boolean;
  onBack?: () => void;
};

export type ScreenEntry = {
  windowProps: WindowProps;
  render: () => ReactNode;
};

// Everything a workspace screen or operation needs from the root.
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
