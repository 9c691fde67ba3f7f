// The face avatar against real skin formats in a real browser, where the pictures are
// decoded and drawn: one registry entry per format, its 40 x 40 avatar read back from the
// canvas, and the title bar's 24 x 24 avatar of an HD profile once it is chosen.
import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import { installFakeChannel, launchBrowser, ok, pageDist, serveDir, type Browser, type StaticServer } from "./harness";
import { expectedFace, skinPicture } from "./skins";
import { serveTextures, type TextureServer } from "./workspace-textures";

type Case = { title: string; file: string; body: Buffer | null; face: boolean };

const CASES: Case[] = [
  { title: "64x64", file: "/64x64.png", body: skinPicture({ width: 64 }), face: true },
  { title: "64x32", file: "/64x32.png", body: skinPicture({ width: 64, height: 32 }), face: true },
  { title: "128x128", file: "/128x128.png", body: skinPicture({ width: 128 }), face: true },
  { title: "256x256", file: "/256x256.png", body: skinPicture({ width: 256 }), face: true },
  { title: "512x512", file: "/512x512.png", body: skinPicture({ width: 512 }), face: true },
  { title: "no-second-layer", file: "/bare.png", body: skinPicture({ width: 64, secondLayer: false }), face: true },
  { title: "slim", file: "/slim.png", body: skinPicture({ width: 64, slim: true }), face: true },
  // The viewer refuses what is neither square nor twice as wide as high.
  { title: "64x48", file: "/64x48.png", body: skinPicture({ width: 64, height: 48 }), face: false },
  // Square, but no whole scale of the 64-pixel layout.
  { title: "96x96", file: "/96x96.png", body: skinPicture({ width: 96 }), face: false },
  // Not served: the texture server answers 404.
  { title: "missing", file: "/missing.png", body: null, face: false },
  { title: "not-an-image", file: "/text.png", body: Buffer.from("<html>no skin here</html>"), face: false },
];
const TITLE_BAR_CASE = "256x256";

let textures: TextureServer;
let server: StaticServer;
let browser: Browser;
let page: Page;

const profiles = (base: string) =>
  CASES.map((entry, index) => ({ id: `skin-${index}`, name: entry.title, skin: `${base}${entry.file}` }));

// Every RGBA value of a 2D canvas, read in the page.
async function canvasPixels(selector: string): Promise<number[]> {
  return page.locator(selector).first().evaluate((canvas: HTMLCanvasElement) =>
    Array.from(canvas.getContext("2d")!.getImageData(0, 0, canvas.width, canvas.height).data),
  );
}

// What a canvas shows: "face" (exactly the expected face), "empty" (every pixel
// transparent), or how many of its pixels differ from the face.
function judge(pixels: number[], size: number): string {
  const face = expectedFace(size);
  let differing = 0;
  for (let at = 0; at < pixels.length; at += 4) {
    if ([0, 1, 2, 3].some((channel) => pixels[at + channel] !== face[at + channel])) differing += 1;
  }
  if (differing === 0) return "face";
  if (pixels.every((value) => value === 0)) return "empty";
  return `${differing} of ${size * size} pixels unlike the face`;
}

const avatarOf = (index: number) => `.profile-citizen:nth-child(${index + 1}) canvas.face-avatar`;

beforeAll(async () => {
  textures = await serveTextures(
    Object.fromEntries(CASES.flatMap((entry) => (entry.body ? [[entry.file, entry.body]] : []))),
  );
  server = await serveDir(pageDist());
  browser = await launchBrowser();
  await browser.context.addInitScript(() => {
    if (!localStorage.getItem("launcher.vantr.remember")) {
      localStorage.setItem("launcher.vantr.remember", "true");
      localStorage.setItem("launcher.vantr.login", "skins");
    }
  });
  await installFakeChannel(browser.context, {
    login_get_methods: ok([{ name: "std", displayName: "Стандартный вход", visible: true }]),
    login_try_authorize: ok({ uuid: "user-skins" }),
    login_get_profiles_by_uuid: ok(profiles(textures.url)),
    login_fetch_servers: ok([]),
  });
  page = await browser.context.newPage();
  await page.goto(server.url);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await textures?.close();
});

describe("face avatar of real skin formats", () => {
  test("each format shows its face, scaled by nearest pixel, or an empty canvas", { timeout: 120_000 }, async () => {
    await page.locator(".window-frame__caption", { hasText: "Личные дела" }).waitFor();
    await expect.poll(() => page.locator(".profile-citizen canvas.face-avatar").count()).toBe(CASES.length);
    // Every picture has reached the page and has been decoded, or refused, by the page
    // once more after the avatar asked for it, so a canvas that stays empty is not one
    // still waiting for its picture.
    for (const entry of CASES) {
      await expect.poll(() => textures.requests.includes(entry.file), { message: entry.title }).toBe(true);
      await page.evaluate(
        (url) =>
          new Promise<void>((done) => {
            const image = new Image();
            image.crossOrigin = "anonymous";
            image.onload = image.onerror = () => requestAnimationFrame(() => requestAnimationFrame(() => done()));
            image.src = url;
          }),
        `${textures.url}${entry.file}`,
      );
    }
    const shown = async () =>
      Object.fromEntries(await Promise.all(CASES.map(async (entry, index) => [entry.title, judge(await canvasPixels(avatarOf(index)), 40)])));
    await expect.poll(shown).toEqual(Object.fromEntries(CASES.map((entry) => [entry.title, entry.face ? "face" : "empty"])));
  });

  test("the title bar shows the chosen HD profile's face", { timeout: 60_000 }, async () => {
    await page.locator(".profile-citizen", { hasText: TITLE_BAR_CASE }).click();
    await page.getByRole("button", { name: "Продолжить. Войти в сектор" }).click();
    await page.locator(".window-frame__caption", { hasText: "Секторы государства" }).waitFor();
    expect(await page.locator(".profile-menu__name").textContent()).toBe(TITLE_BAR_CASE);
    await expect.poll(async () => judge(await canvasPixels("canvas.profile-menu__avatar"), 24)).toBe("face");
  });
});
