// The registry when the system asks for reduced motion: the 3D skin model stands still,
// while the workspace suite shows it walking without that request.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import { installRememberedRegistry, launchBrowser, pageDist, serveDir, type Browser, type StaticServer } from "./harness";
import { capePng, serveTextures, skinPng, type TextureServer } from "./workspace-textures";

let textures: TextureServer;
let server: StaticServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  server = await serveDir(pageDist());
  textures = await serveTextures({ "/ada.png": skinPng([220, 40, 30, 255]), "/cape.png": capePng([250, 200, 20, 255]) });
  browser = await launchBrowser({ reducedMotion: true });
  // A remembered citizen and two profiles, none remembered: the boot stays on the registry.
  await installRememberedRegistry(browser.context, {
    skin: `${textures.url}/ada.png`,
    cloakUrl: `${textures.url}/cape.png`,
  });
  page = await browser.page();
  await page.goto(server.url);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await textures?.close();
});

describe("reduced motion in the browser", () => {
  // The software WebGL renderer is slow on a busy machine, hence the longer time-out.
  test("the registry's skin model stands still", { timeout: 120_000 }, async () => {
    await page.locator(".window-frame__caption", { hasText: "Личные дела" }).waitFor();
    const preview = page.getByTestId("skin-preview");
    await preview.waitFor();
    await expect.poll(() => textures.requests, { timeout: 20_000 }).toEqual(expect.arrayContaining(["/ada.png", "/cape.png"]));

    // Once the textures are drawn, frames taken apart are the same picture; a walking
    // model changes between any two of them.
    const frame = () => preview.screenshot().then((png) => png.toString("base64"));
    let previous = "";
    await expect
      .poll(
        async () => {
          const current = await frame();
          const settled = current === previous;
          previous = current;
          return settled;
        },
        { timeout: 20_000, interval: 300 },
      )
      .toBe(true);
    const frames: string[] = [];
    for (let index = 0; index < 3; index += 1) {
      await page.waitForTimeout(400);
      frames.push(await frame());
    }
    expect(frames).toEqual([previous, previous, previous]);
  });
});
