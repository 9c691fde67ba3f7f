// The painted backdrops against the CSS gradients they replace: each painter and its
// CSS drawn at the same size over the window's ground colour in chromium, compared
// pixel by pixel; and the passport card's soft line against the blurred pattern it
// replaces.
import { readFileSync } from "node:fs";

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

describe("the passport's soft line", () => {
  // The card's pattern as it was: a hairline and stripes under a blur filter.
  const BLURRED = `
    .was::before { position: absolute; inset: 0; content: ""; filter: blur(8px); opacity: 0.58;
      background:
        linear-gradient(115deg, transparent 49.8%, rgba(83, 199, 216, 0.16) 50%, transparent 50.2%),
        repeating-linear-gradient(90deg, rgba(244, 241, 232, 0.05) 0 1px, transparent 1px 38px); }`;

  test.each([
    [580, 480],
    [420, 360],
  ])("at %i × %i the shipped rule draws what the blurred one drew", async (width, height) => {
    const shipped = readFileSync(`${UI_ROOT}/workspace/profiles/profiles.css`, "utf8");
    await page.evaluate(
      ({ css, width, height }) => {
        const stage = document.getElementById("stage")!;
        stage.innerHTML = "";
        const style = document.createElement("style");
        style.textContent = css;
        stage.append(style);
        for (const className of ["profile-passport", "was"]) {
          const card = document.createElement("div");
          card.className = className;
          Object.assign(card.style, {
            position: "relative",
            display: "block",
            width: `${width}px`,
            height: `${height}px`,
            padding: "0",
            border: "none",
            borderRadius: "0",
            overflow: "hidden",
            background: "rgba(18, 22, 26, 0.84)",
          });
          stage.append(card);
        }
      },
      { css: shipped + BLURRED, width, height },
    );
    const shot = (selector: string) => page.locator(selector).screenshot().then(readPng);
    const now = await shot("#stage .profile-passport");
    const was = await shot("#stage .was");
    // The blurred pattern itself lifted the panel by two levels at most, so the soft line
    // stays within that; the hairline drawn sharp again, as before the blur, differs by
    // more than 20.
    expect(largestDifference(now, was).difference).toBeLessThanOrEqual(2);
  });
});
