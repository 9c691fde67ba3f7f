// Profile records read leniently into profile entries, and the short id.
import { describe, expect, test } from "vitest";

import { readProfileEntry, readProfileList, shortId } from "./profile-entry";

describe("readProfileEntry", () => {
  test.each([
    ["id wins over the others", { id: "p1", uuid: "u", name: "n" }, "p1", "n"],
    ["uuid when id is absent", { uuid: "u-1", name: "n" }, "u-1", "n"],
    ["UUID when id and uuid are null", { id: null, uuid: null, UUID: "U-2" }, "U-2", "U-2"],
    ["only name gives id and title", { name: "Scout" }, "Scout", "Scout"],
    ["an empty id string is taken", { id: "", uuid: "u" }, "", ""],
    ["a numeric id becomes text", { id: 42 }, "42", "42"],
    ["empty display_name falls to displayName", { id: "x", display_name: "", displayName: "Scout" }, "x", "Scout"],
    ["display_name first", { id: "x", display_name: "Ада", displayName: "B", name: "C" }, "x", "Ада"],
    ["title falls back to the id", { id: "x", display_name: "", name: "" }, "x", "x"],
  ])("%s", (_case, record, id, title) => {
    expect(readProfileEntry(record)).toEqual({ id, title, raw: record });
  });

  test.each([
    ["no id member", { display_name: "ghost" }],
    ["all id members null", { id: null, uuid: null, UUID: null, name: null }],
    ["not an object", "p1"],
    ["a list", ["p1"]],
    ["null", null],
  ])("drops a record with %s", (_case, record) => {
    expect(readProfileEntry(record)).toBeNull();
  });
});

describe("readProfileList", () => {
  const records = [{ id: "a" }, { display_name: "skip" }, { name: "b" }];
  test.each([
    ["a bare array", records, ["a", "b"]],
    ["an object with profiles", { profiles: records }, ["a", "b"]],
    ["an object with another member", { items: records }, []],
    ["null", null, []],
    ["a string", "a,b", []],
  ])("reads %s", (_case, answer, ids) => {
    expect(readProfileList(answer).map((entry) => entry.id)).toEqual(ids);
  });
});

describe("shortId", () => {
  test.each([
    ["a1b2c3d4-e5f6", "A1B2C3D4"],
    ["abc", "ABC"],
    ["", "00000000"],
    ["12345678", "12345678"],
  ])("%j reads %j", (id, expected) => {
    expect(shortId(id)).toBe(expected);
  });
});
