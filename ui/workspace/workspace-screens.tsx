// The workspace rows of the screen table and the effects the workspace needs while
// mounted (profile auto-continue, launch-state polling).
// Placeholder rows until the workspace screens land.
import type { ScreenEntry, WorkspaceContext } from "../app/screen-entry";

export type WorkspaceScreen =
  | "profiles"
  | "serverSelect"
  | "serverDetails"
  | "serverSettings"
  | "serverOptionals"
  | "download"
  | "debug";

export function workspaceScreenTable(ctx: WorkspaceContext): Record<WorkspaceScreen, ScreenEntry> {
  const row = (name: WorkspaceScreen): ScreenEntry => ({
    windowProps: { showBack: false },
    render: () => <div data-screen={name} />,
  });
  void ctx;
  return {
    profiles: row("profiles"),
    serverSelect: row("serverSelect"),
    serverDetails: row("serverDetails"),
    serverSettings: row("serverSettings"),
    serverOptionals: row("serverOptionals"),
    download: row("download"),
    debug: row("debug"),
  };
}

export function useWorkspaceEffects(ctx: WorkspaceContext): void {
  void ctx;
}
