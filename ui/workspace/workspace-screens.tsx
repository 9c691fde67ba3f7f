// The workspace rows of the screen table (caption, back button, body) and the effects the
// workspace runs while the root is mounted: the single-profile auto-continue and the
// launch-state polling of the progress and journal screens.
import { useEffect, useRef } from "react";

import type { ScreenEntry, WorkspaceContext } from "../app/screen-entry";
import { writeLastProfile } from "../storage/last-profile";
import { ScreenBody } from "./load-screen-bodies";
import { createLaunchPolling, launchSector, pollLaunchState, terminateLaunch } from "./launch/launch-ops";
import { autoContinueTarget, continueWithProfile } from "./profiles/profile-ops";
import { openSector } from "./sectors/sector-ops";
import { editSettings, openControlPanel, openModules, resetSettings, saveSettings, toggleRuntimeSwitch } from "./settings/settings-ops";
import { withFlag, withJava, withMemory, withOptional } from "./settings/settings-record";
// The screens' styles stay in the first style sheet, in the order they always had, so
// the cascade does not change with the moment the bodies arrive.
import "./launch/launch.css";
import "./profiles/profiles.css";
import "./sectors/sectors.css";
import "./settings/settings.css";
import "./workspace.css";

export type WorkspaceScreen =
  | "profiles"
  | "serverSelect"
  | "serverDetails"
  | "serverSettings"
  | "serverOptionals"
  | "download"
  | "debug";

export function workspaceScreenTable(ctx: WorkspaceContext): Record<WorkspaceScreen, ScreenEntry> {
  const { port, api, state } = ctx;
  const show = (scene: WorkspaceScreen) => () => port.openScene(scene);
  const toCockpit = show("serverDetails");
  const profileSelected = state.profiles.some((profile) => profile.id === state.selectedProfileId);
  const settingsProps = {
    settings: state.serverSettings,
    onSave: () => void saveSettings(port, api),
    onReset: () => void resetSettings(port, api),
    saving: state.savingSettings,
    error: state.error,
  };

  return {
    profiles: {
      windowProps: {
        title: "Личные дела",
        showBack: true,
        onBack: profileSelected ? show("serverSelect") : ctx.returnToLogin,
      },
      render: () => (
        <ScreenBody
          draw={({ ProfilesScreen }) => (
            <ProfilesScreen
              profiles={state.profiles}
              selectedProfileId={state.selectedProfileId}
              onSelect={(id) => port.set({ selectedProfileId: id })}
              onContinue={(id) => void continueWithProfile(port, api, writeLastProfile, id)}
            />
          )}
        />
      ),
    },
    serverSelect: {
      windowProps: { title: "Секторы государства", showBack: false },
      render: () => (
        <ScreenBody
          draw={({ SectorListScreen }) => (
            <SectorListScreen
              servers={state.servers}
              selectedServerId={state.selectedServerId}
              onSelect={(id) => port.set({ selectedServerId: id })}
              onContinue={(id) => void openSector(port, api, id)}
              error={state.error}
            />
          )}
        />
      ),
    },
    serverDetails: {
      windowProps:
        state.servers.length > 1
          ? { title: "Пульт сектора", showBack: true, onBack: show("serverSelect") }
          : { title: "Пульт сектора", showBack: false },
      render: () => (
        <ScreenBody
          draw={({ SectorCockpit }) => (
            <SectorCockpit
              server={state.selectedServer}
              error={state.error}
              onPlay={() => void launchSector(port, api)}
              onSettings={() => void openControlPanel(port, api)}
              onOptionals={() => void openModules(port, api)}
            />
          )}
        />
      ),
    },
    serverSettings: {
      windowProps: { title: "Настройки", showBack: true, onBack: toCockpit },
      render: () => (
        <ScreenBody
          draw={({ ControlPanelScreen }) => (
            <ControlPanelScreen
              {...settingsProps}
              debugEnabled={state.debugEnabled}
              closeAfterLaunch={state.closeAfterLaunch}
              onMemoryChange={(valueMb) => editSettings(port, (settings) => withMemory(settings, valueMb))}
              onFlagToggle={(name, on) => editSettings(port, (settings) => withFlag(settings, name, on))}
              onJavaChange={(path) => editSettings(port, (settings) => withJava(settings, path))}
              onDebugToggle={(on) => void toggleRuntimeSwitch(port, api, "debugEnabled", on)}
              onCloseAfterLaunchToggle={(on) => void toggleRuntimeSwitch(port, api, "closeAfterLaunch", on)}
            />
          )}
        />
      ),
    },
    serverOptionals: {
      windowProps: { title: "Модули", showBack: true, onBack: toCockpit },
      render: () => (
        <ScreenBody
          draw={({ ModulesScreen }) => (
            <ModulesScreen
              {...settingsProps}
              onToggleOptional={(name, on) => editSettings(port, (settings) => withOptional(settings, name, on))}
            />
          )}
        />
      ),
    },
    download: {
      windowProps: { title: "Снабжение сектора", showBack: true, onBack: toCockpit },
      render: () => (
        <ScreenBody
          draw={({ ProgressScreen }) => (
            <ProgressScreen launchState={state.launchState} onCancel={() => void terminateLaunch(port, api)} />
          )}
        />
      ),
    },
    debug: {
      windowProps: { title: "Журнал системы", showBack: true, onBack: toCockpit },
      render: () => (
        <ScreenBody
          draw={({ JournalScreen }) => (
            <JournalScreen launchState={state.launchState} onTerminate={() => void terminateLaunch(port, api)} />
          )}
        />
      ),
    },
  };
}

export function useWorkspaceEffects(ctx: WorkspaceContext): void {
  const latest = useRef(ctx);
  latest.current = ctx;
  const { scene, profiles, selectedProfileId } = ctx.state;

  // The root's guard holds the id the registry already continued with by itself during
  // this sign-in; returnToLogin empties it.
  const { guards } = ctx;
  useEffect(() => {
    const target = autoContinueTarget({ scene, profiles, selectedProfileId }, guards.autoContinuedProfileId);
    if (target === null) return;
    guards.autoContinuedProfileId = target;
    const { port, api } = latest.current;
    void continueWithProfile(port, api, writeLastProfile, target);
  }, [guards, scene, profiles, selectedProfileId]);

  const polling = useRef<ReturnType<typeof createLaunchPolling> | null>(null);
  polling.current ??= createLaunchPolling((isLive) => pollLaunchState(latest.current.port, latest.current.api, isLive));
  useEffect(() => {
    polling.current?.show(scene);
  }, [scene]);
  useEffect(() => () => polling.current?.stop(), []);
}
