// The screen table against what the root draws: on every screen the body comes from the
// component its row names, the row's root class marks that body and no other screen's,
// and the title bar shows the screen's caption, the product's text for it. The window scenarios' screen list
// (tests/harness/screens.mjs) is built from the same rows, so this is also what they wait for.
import { render, waitFor } from "@testing-library/react";
import type { ReactElement, ReactNode } from "react";
import { describe, expect, test } from "vitest";

import { initialRootState, type RootState } from "../model/root-state";
import NAMES from "../model/screen-table.json";
import { SCREEN_TABLE, type Screen, type ScreenNames } from "../model/screens";
import type { WorkspaceContext } from "../model/workspace-context";
import { fakeCommands } from "../tests/fake-root";
import { loadWorkspace, WorkspaceBody, type WorkspaceChunk } from "../workspace/load-workspace";
import { readServerList } from "../workspace/sectors/server-entry";
import { type AppRootStore, createAppRootStore } from "./app-root-store";
import { AppRoot, ScreenBody } from "./AppRoot";

const SCREENS = Object.keys(SCREEN_TABLE) as Screen[];
// What the title bar reads on each screen, written here rather than taken from the table,
// so that a caption lost or changed on its way to the frame shows.
const CAPTIONS: Record<Screen, string> = {
  boot: "Тарнвик",
  login: "Пропускной терминал",
  profiles: "Личные дела",
  serverSelect: "Секторы государства",
  serverDetails: "Пульт сектора",
  serverSettings: "Настройки",
  serverOptionals: "Модули",
  download: "Снабжение сектора",
  debug: "Журнал системы",
};
const names = (screen: Screen): ScreenNames => NAMES[screen];
const SECTORS = readServerList([
  { uuid: "s1", title: "Север" },
  { uuid: "s2", title: "Юг" },
]);

// A root on `screen` with what each screen needs to draw its content rather than a wait:
// a settings record, a sector, two profiles (one would continue by itself). It does not
// boot, and launch-state polls never answer.
function storeOn(screen: Screen): AppRootStore {
  const state: RootState = {
    ...initialRootState,
    screen,
    profiles: [
      { id: "p1", title: "Ада", raw: {} },
      { id: "p2", title: "Зоя", raw: {} },
    ],
    servers: SECTORS,
    selectedServerId: "s1",
    selectedServer: SECTORS[0],
    serverSettings: {},
  };
  const api = fakeCommands({ getLaunchState: () => new Promise(() => {}) });
  return { ...createAppRootStore(api, state), boot: () => {} };
}

// The element the root draws as the body, taken through the workspace chunk where the
// table gives the body to it.
async function bodyElement(screen: Screen, store: AppRootStore): Promise<ReactElement> {
  const { deps } = store;
  const state = store.snapshot();
  const ctx: WorkspaceContext = {
    port: deps.port,
    api: deps.api,
    state,
    guards: deps.guards,
    returnToLogin: () => {},
    logout: async () => {},
  };
  const drawn = ScreenBody({ screen, state, deps, ctx }) as ReactElement<{ draw: (chunk: WorkspaceChunk) => ReactNode }>;
  if (drawn.type !== WorkspaceBody) return drawn;
  return drawn.props.draw(await loadWorkspace()) as ReactElement;
}

describe("SCREEN_TABLE against the page", () => {
  test.each(SCREENS)("%s", { timeout: 20_000 }, async (screen) => {
    const row = names(screen);
    const store = storeOn(screen);
    const element = await bodyElement(screen, store);
    expect((element.type as { name: string }).name).toBe(row.component);

    render(<AppRoot store={store} />);
    const body = await waitFor(
      () => {
        const shown = document.querySelector(".screen-body");
        expect(shown?.querySelector(`.${row.rootClass}`)).not.toBeNull();
        return shown!;
      },
      { timeout: 10_000 },
    );
    for (const other of SCREENS.filter((name) => name !== screen)) {
      expect(body.querySelector(`.${names(other).rootClass}`), other).toBeNull();
    }
    expect(document.querySelector(".window-frame__caption")?.textContent).toBe(CAPTIONS[screen]);
  });

  test("each e2e key and each root class names one screen", () => {
    const column = (key: "e2eKey" | "rootClass" | "component") => new Set(SCREENS.map((screen) => names(screen)[key]));
    expect(column("e2eKey").size).toBe(SCREENS.length);
    expect(column("rootClass").size).toBe(SCREENS.length);
    expect(column("component").size).toBe(SCREENS.length);
  });
});
