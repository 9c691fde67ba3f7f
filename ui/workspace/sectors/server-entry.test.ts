// Sector records read leniently into server entries, the fact block and route line.
import { describe, expect, test } from "vitest";

import type { ServerEntry } from "../../model/records";
import { factBlock, readServerEntry, readServerList, readSingleServer, routeLine, sectorDescription } from "./server-entry";

describe("readServerEntry", () => {
  test.each([
    ["uuid first", { uuid: "s-1", id: 7, name: "n" }, { id: "s-1", title: "s-1" }],
    ["an empty uuid is taken over a numeric id", { uuid: "", id: 7 }, { id: "", title: "" }],
    ["UUID when uuid is null", { uuid: null, UUID: "S-2", title: "Север" }, { id: "S-2", title: "Север" }],
    ["a numeric id becomes text", { id: 7 }, { id: "7", title: "7" }],
    ["only name is id and title", { name: "Ember" }, { id: "Ember", title: "Ember" }],
    ["an empty title falls back to the id", { id: "x", title: "" }, { id: "x", title: "x" }],
  ])("id and title: %s", (_case, record, expected) => {
    expect(readServerEntry(record)).toMatchObject(expected);
  });

  test.each([
    ["minecraftVersion first", { minecraftVersion: "1.21", version: "1.8" }, "1.21"],
    ["version.original", { version: { original: "1.20.4" } }, "1.20.4"],
    ["plain version", { minecraftVersion: "", version: "1.19" }, "1.19"],
    ["properties.minecraftVersion", { properties: { minecraftVersion: "1.18", version: "x" } }, "1.18"],
    ["properties.version", { properties: { version: "1.17" } }, "1.17"],
    ["an object version without original is skipped", { version: { build: 3 }, properties: { version: "1.16" } }, "1.16"],
    ["none gives Unknown", {}, "Unknown"],
    ["empty values give Unknown", { minecraftVersion: "", version: "" }, "Unknown"],
  ])("version: %s", (_case, record, version) => {
    expect(readServerEntry({ id: "s", ...record })?.version).toBe(version);
  });

  test.each([
    ["properties first", { properties: { card_image: "p.png", page_image: "pp.png" }, card_image: "c.png", page_image: "cp.png" }, "p.png", "pp.png"],
    ["top-level next", { card_image: "c.png", page_image: "cp.png" }, "c.png", "cp.png"],
    ["none", {}, "", ""],
  ])("images: %s", (_case, record, card, page) => {
    expect(readServerEntry({ id: "s", ...record })).toMatchObject({ card_image: card, page_image: page });
  });

  test("keeps fullinfo and info as they come", () => {
    const record = { id: "s", fullinfo: { type: "pvp" }, info: "Тёплый контур" };
    const entry = readServerEntry(record);
    expect(entry?.full_info).toBe(record.fullinfo);
    expect(entry?.description).toBe("Тёплый контур");
    expect(entry?.raw).toBe(record);
    expect(readServerEntry({ id: "s" })).not.toHaveProperty("full_info");
  });

  test.each([[{ title: "no id" }], [{ uuid: null, id: null }], [null], ["s-1"]])("drops %j", (record) => {
    expect(readServerEntry(record)).toBeNull();
  });
});

describe("readServerList and readSingleServer", () => {
  const records = [{ uuid: "a" }, { title: "no id" }, { name: "b" }];
  test.each([
    ["a bare array", records, ["a", "b"]],
    ["an object with profiles", { profiles: records }, ["a", "b"]],
    ["an object with servers", { servers: records }, []],
    ["null", null, []],
  ])("list from %s", (_case, answer, ids) => {
    expect(readServerList(answer).map((entry) => entry.id)).toEqual(ids);
  });

  test.each([
    ["a record", { uuid: "a", title: "A" }, "a"],
    ["null", null, null],
    ["a record without id", { title: "A" }, null],
  ])("single from %s", (_case, answer, id) => {
    expect(readSingleServer(answer)?.id ?? null).toBe(id);
  });
});

describe("factBlock", () => {
  const entry = (record: object): ServerEntry => readServerEntry({ id: "s", ...record })!;
  const values = (record: object) => factBlock(entry(record)).map((fact) => fact.value);

  test("labels in order", () => {
    expect(factBlock(entry({})).map((fact) => fact.label)).toEqual(["Версия", "Тип", "Мир", "Nether", "END"]);
  });

  test.each([
    ["no fullinfo", {}, ["Unknown", "survival", "—", "—", "—"]],
    [
      "all members, numbers shown as they come",
      { minecraftVersion: "1.21", fullinfo: { type: "pvp", world_size: 8000, nether_size: "1000", end_size: 500 } },
      ["1.21", "pvp", "8000", "1000", "500"],
    ],
    ["the_end_size only", { fullinfo: { the_end_size: "3k" } }, ["Unknown", "survival", "—", "—", "3k"]],
    ["end after empty alternatives", { fullinfo: { end_size: "", end_world_size: null, end: 12 } }, ["Unknown", "survival", "—", "—", "12"]],
    ["zero and empty values", { fullinfo: { type: "", world_size: 0, nether_size: "" } }, ["Unknown", "survival", "—", "—", "—"]],
  ])("%s", (_case, record, expected) => {
    expect(values(record)).toEqual(expected);
  });
});

describe("route line and description", () => {
  test.each([
    [{ id: "s", title: "Breasts", minecraftVersion: "1.20" }, "1.20 · внешний"],
    [{ id: "s", title: "breasts", minecraftVersion: "1.20" }, "1.20 · Тарнвик"],
    [{ id: "s", title: "Север" }, "Unknown · Тарнвик"],
  ])("%j reads %j", (record, line) => {
    expect(routeLine(readServerEntry(record)!)).toBe(line);
  });

  test.each([
    [{ info: "own", fullinfo: { description: "full" } }, "own"],
    [{ info: "", fullinfo: { description: "full" } }, "full"],
    [{}, "fallback"],
  ])("description of %j", (record, text) => {
    expect(sectorDescription(readServerEntry({ id: "s", ...record })!, "fallback")).toBe(text);
  });
});
