// Continuing with a profile, the auto-continue rule and the highlighted profile.
import { describe, expect, test, vi } from "vitest";

import type { ProfileEntry } from "../../model/records";
import { fakeCommands, fakeRoot } from "../../tests/fake-root";
import { autoContinueTarget, continueWithProfile, highlightedProfile } from "./profile-ops";

const entry = (id: string): ProfileEntry => ({ id, title: id.toUpperCase(), raw: { id } });

describe("continueWithProfile", () => {
  test("selects, remembers and loads the sectors", async () => {
    const root = fakeRoot({ screen: "profiles", profiles: [entry("p1"), entry("p2")], error: "Сбой связи с сектором" });
    const store = vi.fn();
    await continueWithProfile(root, fakeCommands({ fetchServers: [{ uuid: "s" }] }), store, "p2");
    expect(root.state).toMatchObject({ selectedProfileId: "p2", error: "", selectedServerId: "s" });
    expect(store).toHaveBeenCalledWith("p2");
    expect(root.screens).toEqual(["serverSelect"]);
  });

  test("an unknown id does nothing", async () => {
    const root = fakeRoot({ screen: "profiles", profiles: [entry("p1")], error: "x" });
    const store = vi.fn();
    const api = fakeCommands({});
    await continueWithProfile(root, api, store, "nope");
    expect(store).not.toHaveBeenCalled();
    expect(api.fetchServers).not.toHaveBeenCalled();
    expect(root.state.error).toBe("x");
  });

  test("a failed sector load stays on the registry with the link failure", async () => {
    const root = fakeRoot({ screen: "profiles", profiles: [entry("p1")] });
    await continueWithProfile(root, fakeCommands({ fetchServers: new Error("down") }), vi.fn(), "p1");
    expect(root.state).toMatchObject({ selectedProfileId: "p1", error: "Сбой связи с сектором" });
    expect(root.screens).toEqual(["profiles"]);
  });
});

describe("autoContinueTarget", () => {
  const one = [entry("p1")];
  test.each([
    ["single profile, selected, not yet continued", "profiles", one, "p1", "", "p1"],
    ["already continued with this id", "profiles", one, "p1", "p1", null],
    ["continued with another id earlier", "profiles", one, "p1", "p0", "p1"],
    ["nothing selected", "profiles", one, "", "", null],
    ["two profiles", "profiles", [entry("p1"), entry("p2")], "p1", "", null],
    ["no profiles", "profiles", [], "p1", "", null],
    ["another screen", "serverSelect", one, "p1", "", null],
  ] as const)("%s", (_case, screen, profiles, selectedProfileId, autoContinued, expected) => {
    expect(autoContinueTarget({ screen, profiles: [...profiles], selectedProfileId }, autoContinued)).toBe(expected);
  });
});

describe("highlightedProfile", () => {
  test.each([
    ["the selected one", ["a", "b"], "b", "b"],
    ["the first without a selection", ["a", "b"], "", "a"],
    ["the first when the selection is unknown", ["a", "b"], "zz", "a"],
    ["none without profiles", [], "a", null],
  ])("%s", (_case, ids, selected, expected) => {
    expect(highlightedProfile(ids.map(entry), selected)?.id ?? null).toBe(expected);
  });
});
