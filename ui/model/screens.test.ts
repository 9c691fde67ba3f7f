// The screen table: captions, the back button's way and the Escape key's way per screen.
import { describe, expect, test } from "vitest";

import { isWorkspaceScreen, SCREEN_TABLE, type Screen, type ScreenView, type ScreenWay } from "./screens";

const one = { profiles: [{ id: "p1" }], selectedProfileId: "p1", servers: [{}] };
const view = (patch: Partial<ScreenView> = {}): ScreenView => ({ ...one, ...patch });
const to = (screen: Screen): ScreenWay => ({ kind: "open", screen });
const login: ScreenWay = { kind: "returnToLogin" };

describe("SCREEN_TABLE", () => {
  test.each<[Screen, ScreenView, string | undefined, ScreenWay, ScreenWay]>([
    ["boot", view(), undefined, null, null],
    ["login", view(), "Пропускной терминал", null, null],
    ["profiles", view(), "Личные дела", to("serverSelect"), login],
    ["profiles", view({ selectedProfileId: "" }), "Личные дела", login, login],
    ["profiles", view({ selectedProfileId: "gone" }), "Личные дела", login, login],
    ["serverSelect", view(), "Секторы государства", null, to("profiles")],
    ["serverDetails", view({ servers: [{}, {}] }), "Пульт сектора", to("serverSelect"), to("serverSelect")],
    ["serverDetails", view(), "Пульт сектора", null, null],
    ["serverSettings", view(), "Настройки", to("serverDetails"), to("serverDetails")],
    ["serverOptionals", view(), "Модули", to("serverDetails"), to("serverSettings")],
    ["download", view(), "Снабжение сектора", to("serverDetails"), to("serverDetails")],
    ["debug", view(), "Журнал системы", to("serverDetails"), to("serverDetails")],
  ])("%s with %j", (screen, state, caption, back, escape) => {
    const row = SCREEN_TABLE[screen];
    expect(row.caption).toBe(caption);
    expect(row.back(state)).toEqual(back);
    expect(row.escape(state)).toEqual(escape);
  });

  test("the workspace draws every screen after the sign-in, the root and the gate the first two", () => {
    const screens = Object.keys(SCREEN_TABLE) as Screen[];
    expect(screens.filter(isWorkspaceScreen)).toEqual([
      "profiles", "serverSelect", "serverDetails", "serverSettings", "serverOptionals", "download", "debug",
    ]);
    expect(screens.map((screen) => SCREEN_TABLE[screen].body).slice(0, 2)).toEqual(["boot", "gate"]);
  });
});
