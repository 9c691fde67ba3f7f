// The painted backdrops against the CSS gradients they replace: each painter and its
// CSS drawn at the same size over the window's ground colour in chromium, compared
// pixel by pixel; and the passport card's soft line against the blurred pattern it
// replaces.

import type { Page } from "playwright-core";
import { build } from "rolldown";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import { UI_ROOT, launchBrowser, type Browser } from "./harness";
import { readPng, type Pixels } from "./png-pixels";

let browser: Browser;
let page: Page;

beforeAll(async () => {
  const bundle = await build({
    input: `${UI_ROOT}/components/backdrops.ts`,
    write: false,
    output: { format: "iife", name: "Backdrops" },
  });
  browser = await launchBrowser();
  page = await browser.page();
  await page.setContent(
    `<html style="--gradient-bg-start: #0d1215; --gradient-bg-end: #070b0d">
       <body style="margin: 0; background: #070b0d"><div id="stage"></div></body></html>`,
  );
  await page.addScriptTag({ content: bundle.output[0].code });
});

afterAll(async () => {
  await browser?.close();
});

// Draws `painter` into a canvas and `css` as a div's background, both width × height.
async function drawBoth(painter: string, css: string, width: number, height: number): Promise<[Pixels, Pixels]> {
  await page.evaluate(
    ({ painter, css, width, height }) => {
      const stage = document.getElementById("stage")!;
      stage.innerHTML = "";
      const canvas = document.createElement("canvas");
      canvas.width = width;
      canvas.height = height;
      canvas.style.display = "block";
      const reference = document.createElement("div");
      Object.assign(reference.style, { width: `${width}px`, height: `${height}px`, background: css });
      stage.append(canvas, reference);
      const backdrops = (window as unknown as { Backdrops: Record<string, (g: CanvasRenderingContext2D, w: number, h: number) => void> }).Backdrops;
      backdrops[painter](canvas.getContext("2d")!, width, height);
    },
    { painter, css, width, height },
  );
  const shot = (selector: string) => page.locator(selector).screenshot().then(readPng);
  return [await shot("#stage canvas"), await shot("#stage div")];
}

// The largest difference of any colour channel, and where it is.
function largestDifference(a: Pixels, b: Pixels) {
  let worst = { difference: 0, x: 0, y: 0 };
  for (let i = 0; i < a.rgba.length; i += 1) {
    if (i % 4 === 3) continue;
    const difference = Math.abs(a.rgba[i] - b.rgba[i]);
    if (difference > worst.difference) {
      const pixel = Math.floor(i / 4);
      worst = { difference, x: pixel % a.width, y: Math.floor(pixel / a.width) };
    }
  }
  return worst;
}

describe("painted backdrops", () => {
  test.each([
    [
      "paintScanlines",
      "repeating-linear-gradient(0deg, rgba(255, 255, 255, 0.025) 0 1px, transparent 1px 4px), radial-gradient(ellipse at 50% 0%, rgba(83, 199, 216, 0.12), transparent 60%)",
      900,
      600,
    ],
    [
      "paintGateBackdrop",
      "radial-gradient(circle at 18% 18%, rgba(83, 199, 216, 0.14), transparent 42%), radial-gradient(circle at 86% 18%, rgba(52, 211, 153, 0.1), transparent 40%), repeating-linear-gradient(0deg, rgba(244, 241, 232, 0.03) 0 1px, transparent 1px 36px), repeating-linear-gradient(90deg, rgba(244, 241, 232, 0.03) 0 1px, transparent 1px 36px)",
      882,
      518,
    ],
    ["paintWindowGround", "linear-gradient(180deg, var(--gradient-bg-start), var(--gradient-bg-end) 80%)", 900, 600],
  ])("%s draws what its CSS drew", async (painter, css, width, height) => {
    const [painted, reference] = await drawBoth(painter, css, width, height);
    expect([painted.width, painted.height]).toEqual([width, height]);
    // Gradients are dithered differently by the two paths (up to 3 levels seen); a line
    // one row off, or a glow in the wrong place, differs by 8 or more.
    expect(largestDifference(painted, reference).difference).toBeLessThanOrEqual(4);
  });
});

// The passport's ground (paintPassportGround) against what the page drew before it: the
// list column's outer shadow falling on the panel, the panel's colour over it, and the
// soft line as its ::before gradient; and that line against the blurred pattern it
// replaced.
describe("the passport's ground", () => {
  const PANEL = "rgba(18, 22, 26, 0.84)";
  const SOFT_LINE = `linear-gradient(115deg, transparent calc(50% - 24px), rgba(83, 199, 216, 0.0009) calc(50% - 16px),
    rgba(83, 199, 216, 0.0041) calc(50% - 8px), rgba(83, 199, 216, 0.0068) 50%, rgba(83, 199, 216, 0.0041) calc(50% + 8px),
    rgba(83, 199, 216, 0.0009) calc(50% + 16px), transparent calc(50% + 24px))`;
  // The card's pattern as it was before the soft line: a hairline and stripes under a blur.
  const BLURRED = `linear-gradient(115deg, transparent 49.8%, rgba(83, 199, 216, 0.16) 50%, transparent 50.2%),
    repeating-linear-gradient(90deg, rgba(244, 241, 232, 0.05) 0 1px, transparent 1px 38px)`;

  // A 290 px list column with its shadow and, beside it, a panel of `width` × `height`:
  // `ground` "css" draws the panel's colour and `line` as CSS over the column's box-shadow;
  // "painted" draws both with the painter into a canvas in the panel, the column without
  // a shadow. `blur` puts the line under the old blur filter.
  async function passport(ground: "css" | "painted", width: number, height: number, line = SOFT_LINE, blur = false, panel = PANEL) {
    await page.evaluate(
      ({ ground, width, height, line, blur, panel }) => {
        const stage = document.getElementById("stage")!;
        stage.innerHTML = `<style>
          .scene { display: grid; grid-template-columns: 290px ${width}px; height: ${height}px; background: ${panel === "rgba(0, 0, 0, 0)" ? "#fff" : "none"}; }
          .list { border-radius: 20px 0 0 20px; background: rgba(18, 22, 26, 0.84); }
          .scene.css .list { box-shadow: 0 18px 44px rgba(0, 0, 0, 0.45); }
          .panel { position: relative; isolation: isolate; overflow: hidden; }
          .scene.css .panel { background: ${panel}; }
          .scene.css .panel::before { position: absolute; inset: 0; content: ""; background: ${line};
            ${blur ? "filter: blur(8px); opacity: 0.58;" : ""} }
          .panel canvas { position: absolute; z-index: -1; inset: 0; width: 100%; height: 100%; }
        </style>
        <div class="scene ${ground}" style="--bg-panel-soft: ${panel}"><div class="list"></div><div class="panel"></div></div>`;
        if (ground === "painted") {
          const canvas = document.createElement("canvas");
          canvas.width = width;
          canvas.height = height;
          stage.querySelector(".panel")!.append(canvas);
          const backdrops = (window as unknown as { Backdrops: Record<string, (w: number) => (g: CanvasRenderingContext2D, w: number, h: number) => void> }).Backdrops;
          backdrops.paintPassportGround(290)(canvas.getContext("2d")!, width, height);
        }
      },
      { ground, width, height, line, blur, panel },
    );
    return page.locator("#stage .panel").screenshot().then(readPng);
  }

  test.each([
    // [width, height, the panel's colour]; a clear panel over white shows the shadow whole.
    [580, 480, PANEL],
    [420, 360, PANEL],
    [420, 360, "rgba(0, 0, 0, 0)"],
  ])("at %i × %i over %s the painted ground draws what the shadow, colour and line drew", async (width, height, panel) => {
    const painted = await passport("painted", width, height, SOFT_LINE, false, panel);
    const css = await passport("css", width, height, SOFT_LINE, false, panel);
    // Both are Skia's blur of the same shape; under a clear panel the shadow drawn 18 px
    // off differs by 5 or more.
    expect(largestDifference(painted, css).difference).toBeLessThanOrEqual(2);
  });

  test("the soft line draws what the blurred pattern drew", async () => {
    const now = await passport("css", 580, 480);
    const was = await passport("css", 580, 480, BLURRED, true);
    // The blurred pattern itself lifted the panel by two levels at most, so the soft line
    // stays within that; the hairline drawn sharp again, as before the blur, differs by
    // more than 20.
    expect(largestDifference(now, was).difference).toBeLessThanOrEqual(2);
  });
});

// The scan-line layer as bands around a hole, and the hole's box drawn beneath with its
// share of the layer, against the whole layer over that box: what a player sees is the
// same.
describe("the scan lines round the preview's box", () => {
  test("each band draws the pixels of its part of the whole layer", async () => {
    const mismatched = await page.evaluate(() => {
      const [frameWidth, frameHeight] = [900, 600];
      const backdrops = (window as unknown as { Backdrops: Record<string, (...args: unknown[]) => (g: CanvasRenderingContext2D, w: number, h: number) => void> }).Backdrops;
      const drawn = (box: { x: number; y: number; width: number; height: number } | null) => {
        const [width, height] = box ? [box.width, box.height] : [frameWidth, frameHeight];
        const canvas = document.createElement("canvas");
        canvas.width = width;
        canvas.height = height;
        const g = canvas.getContext("2d")!;
        if (box) backdrops.paintScanlinesPart(box, frameWidth, frameHeight)(g, width, height);
        else (backdrops.paintScanlines as unknown as (g: CanvasRenderingContext2D, w: number, h: number) => void)(g, width, height);
        return g.getImageData(0, 0, width, height).data;
      };
      // The whole layer as the window draws it without a hole.
      const whole = drawn(null);
      const bands = [
        { x: 0, y: 0, width: 900, height: 150 },
        { x: 0, y: 318, width: 900, height: 282 },
        { x: 0, y: 150, width: 320, height: 168 },
        { x: 438, y: 150, width: 462, height: 168 },
      ];
      // Compared premultiplied, as they are composed (a colour under an alpha near 0 is
      // any colour). The glow's gradient is dithered by where it lands on the canvas, a
      // level either way; a scan line one row off differs by 6.
      const premultiplied = (data: Uint8ClampedArray, at: number) => [0, 1, 2].map((c) => (data[at + c] * data[at + 3]) / 255).concat(data[at + 3]);
      let wrong = 0;
      for (const band of bands) {
        const part = drawn(band);
        for (let y = 0; y < band.height; y += 1) {
          for (let x = 0; x < band.width; x += 1) {
            const a = premultiplied(part, (y * band.width + x) * 4);
            const b = premultiplied(whole, ((band.y + y) * frameWidth + band.x + x) * 4);
            if (a.some((value, c) => Math.abs(value - b[c]) > 2)) wrong += 1;
          }
        }
      }
      return wrong;
    });
    expect(mismatched).toBe(0);
  });

  test("the bands and the box's ground draw what the whole layer drew over the box", async () => {
    const shots = async (mode: "whole" | "hole") => {
      await page.evaluate((mode) => {
        const stage = document.getElementById("stage")!;
        const [frameWidth, frameHeight] = [900, 600];
        const hole = { x: 320, y: 150, width: 118, height: 168 };
        stage.innerHTML = `<style>
          .frame { position: relative; width: ${frameWidth}px; height: ${frameHeight}px; background: #0d1215; }
          .box { position: absolute; left: ${hole.x}px; top: ${hole.y}px; width: ${hole.width}px; height: ${hole.height}px; background: #090d0f; }
          .layer { position: absolute; mix-blend-mode: screen; opacity: 0.28; }
        </style><div class="frame"><div class="box"></div></div>`;
        const frame = stage.querySelector(".frame")!;
        const backdrops = (window as unknown as { Backdrops: Record<string, (...args: unknown[]) => (g: CanvasRenderingContext2D, w: number, h: number) => void> }).Backdrops;
        const canvas = (parent: Element, box: { x: number; y: number; width: number; height: number }, className: string) => {
          const element = document.createElement("canvas");
          element.width = box.width;
          element.height = box.height;
          element.className = className;
          Object.assign(element.style, { left: `${box.x}px`, top: `${box.y}px`, position: "absolute" });
          parent.append(element);
          return element.getContext("2d")!;
        };
        if (mode === "whole") {
          const all = { x: 0, y: 0, width: frameWidth, height: frameHeight };
          (backdrops.paintScanlines as unknown as (g: CanvasRenderingContext2D, w: number, h: number) => void)(canvas(frame, all, "layer"), frameWidth, frameHeight);
          return;
        }
        const box = stage.querySelector(".box")!;
        const ground = { x: 0, y: 0, width: hole.width, height: hole.height };
        backdrops.paintUnderScanlines(hole, frameWidth, frameHeight, () => "#090d0f")(canvas(box, ground, ""), hole.width, hole.height);
        const bands = [
          { x: 0, y: 0, width: frameWidth, height: hole.y },
          { x: 0, y: hole.y + hole.height, width: frameWidth, height: frameHeight - hole.y - hole.height },
          { x: 0, y: hole.y, width: hole.x, height: hole.height },
          { x: hole.x + hole.width, y: hole.y, width: frameWidth - hole.x - hole.width, height: hole.height },
        ];
        for (const band of bands) backdrops.paintScanlinesPart(band, frameWidth, frameHeight)(canvas(frame, band, "layer"), band.width, band.height);
      }, mode);
      return page.locator("#stage .frame").screenshot().then(readPng);
    };
    const whole = await shots("whole");
    const holed = await shots("hole");
    // A band one row off moves a scan line, 2 levels over the ground; the box drawn
    // without its share of the layer loses the top glow there, 4 levels or more.
    expect(largestDifference(holed, whole).difference).toBeLessThanOrEqual(1);
  });
});
