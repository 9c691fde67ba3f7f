// Everything of the workspace that the gate does not need, as one module that the page
// loads as its own chunk once the boot starts (see load-workspace.tsx): the body of each
// workspace screen of the screen table with its operations, the workspace's effects, the
// two loads a sign-in runs, and the title bar's profile menu (there is no profile to
// show before a sign-in).
import type { ReactNode } from "react";

import type { WorkspaceScreen } from "../model/screens";
import type { WorkspaceContext } from "../model/workspace-context";
import { writeLastProfile } from "../storage/last-profile";
import { JournalScreen } from "./launch/JournalScreen";
import { ProgressScreen } from "./launch/ProgressScreen";
import { copyJournal, launchSector, terminateLaunch } from "./launch/launch-ops";
import { ProfilesScreen } from "./profiles/ProfilesScreen";
import { continueWithProfile } from "./profiles/profile-ops";
import { SectorCockpit } from "./sectors/SectorCockpit";
import { SectorListScreen } from "./sectors/SectorListScreen";
import { openSector } from "./sectors/sector-ops";
import { ControlPanelScreen } from "./settings/ControlPanelScreen";
import { ModulesScreen } from "./settings/ModulesScreen";
import { editSettings, openControlPanel, openModules, resetSettings, saveSettings, toggleRuntimeSwitch } from "./settings/settings-ops";
import { withFlag, withJava, withMemory, withOptional } from "./settings/settings-record";
import { useWorkspaceEffects } from "./workspace-effects";

export { ProfileMenu } from "../chrome/ProfileMenu";
export { loadProfiles } from "./profiles/load-profiles";
export { loadSectors } from "./sectors/sector-ops";

type BodyDrawer = (ctx: WorkspaceContext) => ReactNode;

const settingsProps = ({ port, api, state }: WorkspaceContext) => ({
  settings: state.serverSettings,
  onSave: () => void saveSettings(port, api),
  onReset: () => void resetSettings(port, api),
  saving: state.savingSettings,
  error: state.error,
});

// The body of every workspace screen over the root's current state.
const BODIES: Record<WorkspaceScreen, BodyDrawer> = {
  profiles: ({ port, api, state }) => (
    <ProfilesScreen
      profiles={state.profiles}
      selectedProfileId={state.selectedProfileId}
      onSelect={(id) => port.set({ selectedProfileId: id })}
      onContinue={(id) => void continueWithProfile(port, api, writeLastProfile, id)}
    />
  ),
  serverSelect: ({ port, api, state }) => (
    <SectorListScreen
      servers={state.servers}
      selectedServerId={state.selectedServerId}
      onSelect={(id) => port.set({ selectedServerId: id })}
      onContinue={(id) => void openSector(port, api, id)}
      error={state.error}
    />
  ),
  serverDetails: ({ port, api, state }) => (
    <SectorCockpit
      server={state.selectedServer}
      error={state.error}
      onPlay={() => void launchSector(port, api)}
      onSettings={() => void openControlPanel(port, api)}
      onOptionals={() => void openModules(port, api)}
    />
  ),
  serverSettings: (ctx) => {
    const { port, api, state } = ctx;
    return (
      <ControlPanelScreen
        {...settingsProps(ctx)}
        debugEnabled={state.debugEnabled}
        closeAfterLaunch={state.closeAfterLaunch}
        onMemoryChange={(valueMb) => editSettings(port, (settings) => withMemory(settings, valueMb))}
        onFlagToggle={(name, on) => editSettings(port, (settings) => withFlag(settings, name, on))}
        onJavaChange={(path) => editSettings(port, (settings) => withJava(settings, path))}
        onDebugToggle={(on) => void toggleRuntimeSwitch(port, api, "debugEnabled", on)}
        onCloseAfterLaunchToggle={(on) => void toggleRuntimeSwitch(port, api, "closeAfterLaunch", on)}
      />
    );
  },
  serverOptionals: (ctx) => (
    <ModulesScreen
      {...settingsProps(ctx)}
      onToggleOptional={(name, on) => editSettings(ctx.port, (settings) => withOptional(settings, name, on))}
    />
  ),
  download: ({ port, api, state }) => (
    <ProgressScreen launchState={state.launchState} onCancel={() => void terminateLaunch(port, api)} />
  ),
  debug: ({ port, api, state }) => (
    <JournalScreen
      launchState={state.launchState}
      onTerminate={() => void terminateLaunch(port, api)}
      onCopy={(lines) => void copyJournal(lines)}
    />
  ),
};

// The body of one workspace screen over the root's current state.
export function screenBody(screen: WorkspaceScreen, ctx: WorkspaceContext): ReactNode {
  return BODIES[screen](ctx);
}

// Runs the workspace's effects for as long as the root shows it; draws nothing.
export function WorkspaceEffects({ ctx }: { ctx: WorkspaceContext }): null {
  useWorkspaceEffects(ctx);
  return null;
}
