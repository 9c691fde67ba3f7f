// The class joiner as a table of inputs and joined class lists.
import { describe, expect, test } from "vitest";

import { joinClasses, type ClassValue } from "./join-classes";

describe("joinClasses", () => {
  test.each<[ClassValue[], string]>([
    [["a b", "b"], "a b"],
    [["b", "a b"], "a b"],
    [["a", "b a"], "b a"],
    [["x", false, null, undefined, "", "y"], "x y"],
    [[{ on: true, off: false, zero: 0, text: "yes" }], "on text"],
    [[["a", ["b", { c: true }]], "d"], "a b c d"],
    [[3, 0, "n"], "3 n"],
    [["  spaced   out  "], "spaced out"],
    [["button button--ready", "button--ready extra"], "button button--ready extra"],
  ])("%j gives %j", (input, expected) => {
    expect(joinClasses(...input)).toBe(expected);
  });
});
