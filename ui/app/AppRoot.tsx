// The page's root: holds the state that outlives a screen, runs the boot once,
// persists the form, handles Escape, and draws the current screen in the frame.
import { AnimatePresence } from "motion/react";
import * as m from "motion/react-m";
import { lazy, Suspense, useEffect, useState, useSyncExternalStore } from "react";

import { ErrorToast } from "../chrome/ErrorToast";
import { Preloader } from "../chrome/Preloader";
import { WindowFrame } from "../chrome/WindowFrame";
import { LoginGate } from "../gate/LoginGate";
import { commands, type Commands } from "../ipc/commands";
import { INITIAL_BOOT_MESSAGE, returnToLogin, type RootState } from "../model/root-state";
import { isWorkspaceScreen, SCREEN_TABLE, type Screen, type ScreenWay } from "../model/screens";
import type { WorkspaceContext } from "../model/workspace-context";
import { WorkspaceBody } from "../workspace/load-workspace";
import { type AppRootStore, createAppRootStore } from "./app-root-store";
import { BootScreen } from "./BootScreen";
import { escapeForKey } from "./escape-keys";
import type { FlowDeps } from "./flow-deps";
import { logout, persistRememberState, submitSignIn } from "./gate-flows";

// Plays only when the theme is toggled, so it loads from its own chunk at start-up; until
// it has mounted, a toggle flips the theme without the overlay.
const ThemeTransitionOverlay = lazy(() =>
  import("../chrome/ThemeTransitionOverlay").then((module) => ({ default: module.ThemeTransitionOverlay })),
);

const SCREEN_MOTION = {
  initial: { opacity: 0, y: 10 },
  animate: { opacity: 1, y: 0 },
  exit: { opacity: 0, y: -10 },
  transition: { duration: 0.22, ease: "easeOut" },
} as const;

// The body of the shown screen, drawn by the part the screen table names (exported for
// the table's own test).
export function ScreenBody({ screen, state, deps, ctx }: { screen: Screen; state: RootState; deps: FlowDeps; ctx: WorkspaceContext }) {
  const { port } = deps;
  const part = SCREEN_TABLE[screen].body;
  if (part === "boot") return <BootScreen />;
  if (part === "gate") {
    return (
      <LoginGate
        methods={state.methods}
        methodName={state.methodName}
        login={state.login}
        password={state.password}
        remember={state.remember}
        loading={state.loading}
        error={state.error}
        onMethodChange={(methodName) => port.set({ methodName })}
        onLoginChange={(login) => port.set({ login })}
        onPasswordChange={(password) => port.set({ password })}
        onRememberChange={(remember) => port.set({ remember })}
        onSubmit={(event) => void submitSignIn(deps, event)}
      />
    );
  }
  return isWorkspaceScreen(screen) ? <WorkspaceBody draw={(chunk) => chunk.screenBody(screen, ctx)} /> : null;
}

// Takes a way back from the screen table: the back button and the Escape key.
function follow(deps: FlowDeps, way: NonNullable<ScreenWay>): void {
  if (way.kind === "returnToLogin") returnToLogin(deps);
  else deps.port.openScreen(way.screen);
}

// `store` comes from main.tsx with its boot already started; without one (tests) the root
// makes its own and boots it when mounted.
export function AppRoot({ api = commands, store: given }: { api?: Commands; store?: AppRootStore }) {
  const [store] = useState(() => given ?? createAppRootStore(api));
  const state = useSyncExternalStore(store.subscribe, store.snapshot);
  const { deps } = store;
  const { port, guards } = deps;

  // Effects may run twice on mount; the store boots once.
  useEffect(() => store.boot(), [store]);

  const { rememberHydrated, remember, login, password, methodName } = state;
  useEffect(() => {
    if (!rememberHydrated) return;
    void persistRememberState(deps, { remember, login, password, methodName });
  }, [deps, rememberHydrated, remember, login, password, methodName]);

  useEffect(() => {
    const onKeyDown = (event: KeyboardEvent) => {
      const action = escapeForKey(event, port.get());
      if (action) follow(deps, action);
    };
    window.addEventListener("keydown", onKeyDown);
    return () => window.removeEventListener("keydown", onKeyDown);
  }, [deps, port]);

  const ctx: WorkspaceContext = {
    port,
    api: deps.api,
    state,
    guards,
    returnToLogin: () => returnToLogin(deps),
    logout: () => logout(deps),
  };

  const row = SCREEN_TABLE[state.screen];
  const back = row.back(state);
  const selectedProfile = state.profiles.find((profile) => profile.id === state.selectedProfileId) ?? null;
  const booting = state.screen === "boot";

  return (
    <WindowFrame
      title={row.caption}
      back={back !== null}
      onBack={back ? () => follow(deps, back) : undefined}
      profileMenu={
        selectedProfile
          ? (rightGroup) => (
              <WorkspaceBody
                draw={(workspace) => (
                  <workspace.ProfileMenu
                    profile={selectedProfile}
                    groupRef={rightGroup}
                    onChangeProfile={() => port.openScreen("profiles")}
                    onLogout={() => void logout(deps)}
                  />
                )}
              />
            )
          : undefined
      }
      overlay={
        <>
          <Suspense fallback={null}>
            <ThemeTransitionOverlay />
          </Suspense>
          <Preloader
            isLoading={booting || state.savingSettings}
            label={booting ? state.bootMessage || INITIAL_BOOT_MESSAGE : undefined}
          />
        </>
      }
    >
      <AnimatePresence mode="wait" initial={false}>
        <m.div key={state.screen} className="screen-body crisp-anim" {...SCREEN_MOTION}>
          <ScreenBody screen={state.screen} state={state} deps={deps} ctx={ctx} />
        </m.div>
      </AnimatePresence>
      <WorkspaceBody draw={(workspace) => <workspace.WorkspaceEffects ctx={ctx} />} />
      <ErrorToast error={state.screen === "login" ? "" : state.error} />
    </WindowFrame>
  );
}
