// The page told that the host paints it on the CPU (`__VANTR_INTERNALS__.drawing` "cpu",
// what the host says under software GL), in a real browser beside the page told nothing:
// the 3D skin model shows the same colours on both paths, and the progress gauge's arc
// moves through whole-pixel frames of the gauge as it is laid out.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import { installRememberedRegistry, launchBrowser, ok, pageDist, serveDir, type Browser, type ChannelScript, type StaticServer } from "./harness";
import { readPng } from "./png-pixels";
import { encodePng, serveTextures, type Rgba, type TextureServer } from "./workspace-textures";

// One colour all over the skin, far from the terminal's own blues and greys.
const SKIN: Rgba = [200, 60, 40, 255];

let textures: TextureServer;
let server: StaticServer;

beforeAll(async () => {
  server = await serveDir(pageDist());
  textures = await serveTextures({ "/red.png": encodePng(64, 64, () => SKIN) });
});

afterAll(async () => {
  await server?.close();
  await textures?.close();
});

// A browser on the registry of two profiles, the first with the red skin; `drawing` is
// what the host would announce, or nothing.
async function registry(drawing: "cpu" | null, script: ChannelScript = {}): Promise<{ browser: Browser; page: Page }> {
  const browser = await launchBrowser();
  await installRememberedRegistry(browser.context, { skin: `${textures.url}/red.png` }, script);
  if (drawing) {
    await browser.context.addInitScript((path) => {
      (window as unknown as { __VANTR_INTERNALS__: { drawing?: string } }).__VANTR_INTERNALS__.drawing = path;
    }, drawing);
  }
  const page = await browser.page();
  await page.goto(server.url);
  await page.locator(".window-frame__caption", { hasText: "Личные дела" }).waitFor();
  return { browser, page };
}

// The mean colour of the model in a picture of the preview: the pixels that are clearly
// red, whatever the light does to them.
async function modelColour(page: Page): Promise<number[]> {
  const preview = page.getByTestId("skin-preview");
  await preview.waitFor();
  await expect.poll(() => textures.requests, { timeout: 20_000 }).toContain("/red.png");
  // A few frames after the texture came.
  await page.waitForTimeout(1500);
  const { rgba } = readPng(await preview.screenshot());
  const sums = [0, 0, 0];
  let count = 0;
  for (let at = 0; at < rgba.length; at += 4) {
    const [r, g, b] = [rgba[at], rgba[at + 1], rgba[at + 2]];
    if (r > g + 50 && r > b + 50) {
      sums[0] += r;
      sums[1] += g;
      sums[2] += b;
      count += 1;
    }
  }
  expect(count, "red pixels in the preview").toBeGreaterThan(rgba.length / 4 / 10);
  return sums.map((sum) => Math.round(sum / count));
}

describe("the page painted on the CPU", () => {
  test("the skin model shows the colours it shows with compositing", { timeout: 120_000 }, async () => {
    const colours: number[][] = [];
    for (const drawing of [null, "cpu"] as const) {
      const { browser, page } = await registry(drawing);
      try {
        colours.push(await modelColour(page));
      } finally {
        await browser.close();
      }
    }
    const [composited, cpu] = colours;
    // Encoded for sRGB a second time, the model would read about [223, 132, 111] here.
    for (const channel of [0, 1, 2]) expect(Math.abs(cpu[channel] - composited[channel]), `${cpu} against ${composited}`).toBeLessThanOrEqual(10);
  });

  test("the gauge's arc moves a one-percent step in about one frame per device pixel", { timeout: 120_000 }, async () => {
    const MB = 1024 * 1024;
    const state = (current: number) => ok({ status: "launching", stage: "download", totalDownload: 100 * MB, currentDownload: current * MB, canTerminate: true });
    const sector = { uuid: "s-north", title: "Север", minecraftVersion: "1.21.1" };
    const { browser, page } = await registry("cpu", {
      login_fetch_servers: ok([sector]),
      login_get_server_by_uuid: ok(sector),
      login_get_runtime_settings: ok({ debugEnabled: false, closeAfterLaunch: false }),
      login_launch_minecraft: ok({ accepted: true }),
      // 40 % for a few polls, then 41 % from then on.
      login_get_launch_state: [...Array.from({ length: 8 }, () => state(40)), state(41)],
    });
    try {
      await page.getByRole("button", { name: "Продолжить. Войти в сектор" }).click();
      await page.getByRole("button", { name: "Продолжить. Открыть пульт" }).click();
      await page.getByRole("button", { name: "Играть. Запустить сектор" }).click();
      const value = page.locator(".progress-gauge__value");
      await expect.poll(() => value.evaluate((arc: SVGCircleElement) => arc.style.getPropertyValue("--stroke-percent"))).toBe("40");
      // Every length the arc is drawn at from here on.
      await value.evaluate((arc: SVGCircleElement) => {
        const drawn: string[] = [];
        (window as unknown as { __drawn: string[] }).__drawn = drawn;
        new MutationObserver(() => drawn.push(arc.style.getPropertyValue("--stroke-percent"))).observe(arc, { attributeFilter: ["style"] });
      });
      await expect.poll(() => page.evaluate(() => (window as unknown as { __drawn: string[] }).__drawn.at(-1)), { timeout: 10_000 }).toBe("41");
      const drawn = await page.evaluate(() => (window as unknown as { __drawn: string[] }).__drawn);
      const { width, ratio } = await page.evaluate(() => ({
        width: document.querySelector(".progress-gauge__svg")!.getBoundingClientRect().width,
        ratio: window.devicePixelRatio,
      }));
      // The arc (radius 45 of the drawing's 100 units) moves its end 2π · 45 / 100 of the
      // drawn width per percent, in device pixels; drawn at every display frame, the step
      // would take 60 frames.
      const pixels = ((2 * Math.PI * 45) / 100) * (width / 100) * ratio;
      expect(drawn.length, drawn.join(" ")).toBeGreaterThanOrEqual(Math.floor(pixels) - 1);
      expect(drawn.length, drawn.join(" ")).toBeLessThanOrEqual(Math.ceil(pixels));
    } finally {
      await browser.close();
    }
  });
});
