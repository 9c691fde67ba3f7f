// Profile loading: the user uuid, the by-uuid fetch and the current-user fallback.
import { describe, expect, test } from "vitest";

import { fakeCommands } from "../../tests/fake-root";
import { loadProfiles, userUuidOf } from "./load-profiles";

describe("userUuidOf", () => {
  test.each([
    [{ uuid: "u1", id: "i" }, "u1"],
    [{ uuid: "", UUID: "U2" }, "U2"],
    [{ uuid: 0, userUuid: "u3" }, "u3"],
    [{ uuid: false, userUUID: "u4" }, "u4"],
    [{ id: 17 }, 17],
    [{ userId: "u6" }, "u6"],
    [{ name: "nobody" }, undefined],
    ["u-text", undefined],
    [null, undefined],
  ])("%j gives %j", (payload, expected) => {
    expect(userUuidOf(payload)).toBe(expected);
  });
});

describe("loadProfiles", () => {
  const mine = [{ id: "p1", name: "One" }];
  const current = { profiles: [{ id: "c1" }, { id: "c2" }] };

  test.each([
    ["by uuid when it gives entries", { uuid: "u" }, { getProfilesByUuid: mine, getCurrentUserProfiles: current }, ["p1"]],
    ["current user without a uuid", { token: "t" }, { getCurrentUserProfiles: current }, ["c1", "c2"]],
    ["current user when by uuid is empty", { uuid: "u" }, { getProfilesByUuid: [], getCurrentUserProfiles: current }, ["c1", "c2"]],
    [
      "current user when by uuid has only records without id",
      { uuid: "u" },
      { getProfilesByUuid: [{ name: null }], getCurrentUserProfiles: current },
      ["c1", "c2"],
    ],
    ["current user when by uuid fails", { uuid: "u" }, { getProfilesByUuid: new Error("down"), getCurrentUserProfiles: current }, ["c1", "c2"]],
  ])("%s", async (_case, payload, answers, ids) => {
    const entries = await loadProfiles(fakeCommands(answers), payload);
    expect(entries.map((entry) => entry.id)).toEqual(ids);
  });

  test("sends the uuid as text", async () => {
    const api = fakeCommands({ getProfilesByUuid: mine });
    await loadProfiles(api, { id: 17 });
    expect(api.getProfilesByUuid).toHaveBeenCalledWith("17");
    expect(api.getCurrentUserProfiles).not.toHaveBeenCalled();
  });

  test("a failure of the current-user fetch propagates", async () => {
    const api = fakeCommands({ getProfilesByUuid: new Error("down"), getCurrentUserProfiles: new Error("rest request failed: x") });
    await expect(loadProfiles(api, { uuid: "u" })).rejects.toBe("rest request failed: x");
  });
});
