// The effects the workspace runs while the root shows it: auto-continue and polling.
import { act, render } from "@testing-library/react";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import type { RootState } from "../model/root-state";
import type { WorkspaceContext } from "../model/workspace-context";
import { loadSectors } from "./sectors/sector-ops";
import { fakeCommands, fakeRoot, slowLaunchService, type FakeRoot } from "../tests/fake-root";
import { useWorkspaceEffects } from "./workspace-effects";

const profile = { id: "p1", title: "Ада", raw: {} };

// Mounts the workspace effects over a fake root and re-renders on every change, as the
// root component does.
function mountEffects(root: FakeRoot, api: WorkspaceContext["api"]) {
  const guards = { autoContinuedProfileId: "" };
  // As the root's returnToLogin: the login gate starts a new sign-in.
  const open = root.openScreen;
  root.openScreen = (screen) => {
    if (screen === "login") guards.autoContinuedProfileId = "";
    open(screen);
  };
  function Host({ state }: { state: RootState }) {
    useWorkspaceEffects({ port: root, api, state, returnToLogin: vi.fn(), logout: vi.fn(), guards });
    return null;
  }
  const view = render(<Host state={root.state} />);
  const sync = () => view.rerender(<Host state={root.state} />);
  const set = root.set;
  root.set = (patch) => {
    set(patch);
    sync();
  };
  const openAndSync = root.openScreen;
  root.openScreen = (screen) => {
    openAndSync(screen);
    sync();
  };
  return view;
}

describe("useWorkspaceEffects", () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  test("continues once by itself with a single selected profile, again after a new sign-in", async () => {
    const api = fakeCommands({ fetchServers: [{ uuid: "s" }] });
    const root = fakeRoot({ screen: "profiles", profiles: [profile], selectedProfileId: "p1" });
    mountEffects(root, api);
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(root.screens).toEqual(["serverSelect"]);
    act(() => root.openScreen("profiles"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(root.screens).toEqual(["serverSelect", "profiles"]);
    expect(api.fetchServers).toHaveBeenCalledTimes(1);
    act(() => root.openScreen("login"));
    act(() => root.openScreen("profiles"));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(api.fetchServers).toHaveBeenCalledTimes(2);
  });

  test("a sector load that failed at sign-in is tried once more by itself, then the failure stays", async () => {
    const api = fakeCommands({ fetchServers: new Error("down") });
    const root = fakeRoot({ screen: "boot", profiles: [profile], selectedProfileId: "p1" });
    mountEffects(root, api);
    // The sign-in's own load fails and shows the registry with the failure.
    await act(() => loadSectors(root, api));
    await act(() => vi.advanceTimersByTimeAsync(0));
    expect(api.fetchServers).toHaveBeenCalledTimes(2);
    await act(() => vi.advanceTimersByTimeAsync(5000));
    expect(api.fetchServers).toHaveBeenCalledTimes(2);
    expect(root.state).toMatchObject({ screen: "profiles", error: "Сбой связи с сектором" });
  });

  test("polls while the progress screen is shown and stops on unmount", async () => {
    const api = fakeCommands({ getLaunchState: { stage: "hashing" } });
    const root = fakeRoot({ screen: "download" });
    const view = mountEffects(root, api);
    await act(() => vi.advanceTimersByTimeAsync(900));
    expect(api.getLaunchState).toHaveBeenCalledTimes(3);
    expect(root.state.launchState).toEqual({ stage: "hashing" });
    view.unmount();
    await act(() => vi.advanceTimersByTimeAsync(2000));
    expect(api.getLaunchState).toHaveBeenCalledTimes(3);
  });

  // The first answer opens the journal; its loop starts after the render, polls at once,
  // then on its own timer whenever nothing is out.
  test("with a slow service one poll is out at a time, also across the switch to the journal", async () => {
    const service = slowLaunchService(1000, { debugEnabled: true, status: "running" });
    const api = fakeCommands({ getLaunchState: service.answer });
    const root = fakeRoot({ screen: "download" });
    const start = Date.now();
    mountEffects(root, api);
    await act(() => vi.advanceTimersByTimeAsync(1000));
    await act(() => vi.advanceTimersByTimeAsync(2999));
    expect(root.state.screen).toBe("debug");
    expect(service.started.map((at) => at - start)).toEqual([0, 1000, 2350, 3700]);
    expect(service.mostOut()).toBe(1);
    expect(root.state.launchState).toMatchObject({ currentDownload: 2 });
  });
});
