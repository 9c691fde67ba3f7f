// The bands the scan-line layer is drawn as around a hole: together they cover the frame
// except the hole, once each.
import { describe, expect, test } from "vitest";

import { bandsAround, type Box } from "./scanline-hole";

const area = (boxes: Box[]) => boxes.reduce((sum, box) => sum + box.width * box.height, 0);
const overlap = (a: Box, b: Box) =>
  Math.max(0, Math.min(a.x + a.width, b.x + b.width) - Math.max(a.x, b.x)) *
  Math.max(0, Math.min(a.y + a.height, b.y + b.height) - Math.max(a.y, b.y));

describe("bandsAround", () => {
  test.each([
    // [what, hole, bands expected, the hole's area inside the frame]
    ["a hole inside", { x: 320, y: 150, width: 118, height: 168 }, 4, 118 * 168],
    ["a hole on the left edge", { x: 0, y: 150, width: 118, height: 168 }, 3, 118 * 168],
    ["a hole across the top", { x: 0, y: 0, width: 900, height: 40 }, 1, 900 * 40],
    ["a hole partly outside", { x: 850, y: 560, width: 118, height: 168 }, 2, 50 * 40],
    ["a hole wholly outside", { x: 1000, y: 700, width: 50, height: 50 }, 1, 0],
  ])("%s", (_, hole, count, inside) => {
    const bands = bandsAround(900, 600, hole);
    expect(bands).toHaveLength(count);
    expect(area(bands)).toBe(900 * 600 - inside);
    for (const [i, a] of bands.entries()) {
      expect(overlap(a, hole)).toBe(0);
      for (const b of bands.slice(i + 1)) expect(overlap(a, b)).toBe(0);
    }
  });
});
