// The Escape table and the places where Escape is left alone.
import { describe, expect, test, vi } from "vitest";

import type { Screen } from "../model/screens";
import { escapeForKey, type EscapeAction } from "./escape-keys";

const server = { id: "s", title: "", version: "", card_image: "", page_image: "", raw: {} };

describe("Escape table", () => {
  test.each<[Screen, number, EscapeAction]>([
    ["boot", 0, null],
    ["login", 0, null],
    ["profiles", 0, { kind: "returnToLogin" }],
    ["serverSelect", 2, { kind: "open", screen: "profiles" }],
    ["serverDetails", 1, null],
    ["serverDetails", 2, { kind: "open", screen: "serverSelect" }],
    ["serverSettings", 1, { kind: "open", screen: "serverDetails" }],
    ["serverOptionals", 1, { kind: "open", screen: "serverSettings" }],
    ["download", 1, { kind: "open", screen: "serverDetails" }],
    ["debug", 1, { kind: "open", screen: "serverDetails" }],
  ])("on %s with %i servers", (screen, count, expected) => {
    const event = { key: "Escape", target: document.body, preventDefault: vi.fn() };
    expect(escapeForKey(event, { screen, servers: Array(count).fill(server), profiles: [], selectedProfileId: "" })).toEqual(expected);
    expect(event.preventDefault).toHaveBeenCalledTimes(expected ? 1 : 0);
  });

  test.each([
    ["a text field", "<input id='t'>"],
    ["a select", "<select id='t'><option>a</option></select>"],
    ["a text area", "<textarea id='t'></textarea>"],
    ["an item of the open menu", "<div role='menu'><button id='t' role='menuitem'>x</button></div>"],
  ])("is ignored inside %s", (_name, markup) => {
    document.body.innerHTML = markup;
    const event = { key: "Escape", target: document.getElementById("t"), preventDefault: vi.fn() };
    expect(escapeForKey(event, { screen: "serverSettings", servers: [], profiles: [], selectedProfileId: "" })).toBeNull();
    expect(event.preventDefault).not.toHaveBeenCalled();
  });

  test("other keys do nothing", () => {
    const event = { key: "Enter", target: document.body, preventDefault: vi.fn() };
    expect(escapeForKey(event, { screen: "profiles", servers: [], profiles: [], selectedProfileId: "" })).toBeNull();
  });
});
