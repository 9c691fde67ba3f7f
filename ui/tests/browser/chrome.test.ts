// Theme and motion rules of the window chrome in a real browser.
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";

import { installFakeBridge, launchBrowser, ok, pageDist, serveDir, type Browser, type StaticServer } from "./harness";

let server: StaticServer;
let browser: Browser | undefined;

beforeAll(async () => {
  server = await serveDir(pageDist());
});
afterAll(async () => {
  await server?.close();
});
afterEach(async () => {
  await browser?.close();
  browser = undefined;
});

async function gatePage(reducedMotion = false): Promise<Page> {
  browser = await launchBrowser({ reducedMotion });
  await installFakeBridge(browser.context, { login_get_methods: ok([{ name: "std" }]) });
  const page = await browser.page();
  await page.goto(server.url);
  await page.locator(".login-gate").waitFor();
  await page.locator(".preloader").waitFor({ state: "detached" });
  return page;
}

// Colours of a few surfaces, for comparing the two theme states.
const colours = (page: Page) =>
  page.evaluate(() =>
    [".WindowFrame", ".login-gate__form", ".primary-launch-button", ".window-frame__caption", ".login-gate__typed"].map(
      (selector) => {
        const style = getComputedStyle(document.querySelector(selector)!);
        return [style.color, style.backgroundColor, style.backgroundImage, style.borderTopColor].join(" ");
      },
    ),
  );

describe("window chrome in the browser", () => {
  test("a theme toggle plays the overlay, flips the class once, stores it, and changes no colour", async () => {
    const page = await gatePage();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    const before = await colours(page);

    await page.evaluate(() => {
      window.toggleTheme!();
      window.toggleTheme!();
    });
    await page.locator(".theme-transition[data-will-be-dark='false']").waitFor({ state: "attached" });
    await page.waitForFunction(() => !document.documentElement.classList.contains("dark"));
    await page.locator(".theme-transition").waitFor({ state: "detached" });
    expect(await page.evaluate(() => localStorage.getItem("theme"))).toBe("light");
    expect(await colours(page)).toEqual(before);

    // A stored "light" is applied before the first draw of the next load.
    await page.reload();
    await page.locator(".window-frame__caption").waitFor();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(false);
  });

  test.each([
    [false, true],
    [true, false],
  ])("with reduced motion %s, hovering a tile lifts it: %s", async (reduced, lifts) => {
    const page = await gatePage(reduced);
    const tile = page.getByRole("link", { name: "Discord" });
    await tile.hover();
    // The hover veil shows in both cases, so the hover has taken effect before the transform is read.
    await expect
      .poll(() => tile.evaluate((el) => getComputedStyle(el, "::before").opacity), { timeout: 10_000 })
      .toBe("1");
    await expect
      .poll(() => tile.evaluate((el) => getComputedStyle(el).transform), { timeout: 10_000 })
      .toBe(lifts ? "matrix(1, 0, 0, 1, 0, -1)" : "none");
  });
});
