// Theme and motion rules of the window chrome in a real browser.
import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, describe, expect, test } from "vitest";

import {
  computedTable,
  designTable,
  installFakeChannel,
  launchBrowser,
  ok,
  pageDist,
  serveDir,
  type Browser,
  type StaticServer,
} from "./harness";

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

async function gatePage(reducedMotion = false, methods: unknown[] = [{ name: "std" }]): Promise<Page> {
  browser = await launchBrowser({ reducedMotion });
  await installFakeChannel(browser.context, { login_get_methods: ok(methods) });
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
  test("a theme toggle plays the overlay, whose disc stops once it covers the window, flips the class once, stores it, and changes no colour", async () => {
    const page = await gatePage();
    expect(await page.evaluate(() => document.documentElement.classList.contains("dark"))).toBe(true);
    const before = await colours(page);

    await page.evaluate(() => {
      window.toggleTheme!();
      window.toggleTheme!();
    });
    await page.locator(".theme-transition[data-will-be-dark='false']").waitFor({ state: "attached" });
    // The disc grows until it reaches every corner of the window, then stops there.
    const discReach = () =>
      page.evaluate(() => {
        const disc = document.querySelector(".theme-transition__disc")!.getBoundingClientRect();
        const [x, y] = [disc.left + disc.width / 2, disc.top + disc.height / 2];
        const corners = [0, innerWidth].flatMap((cx) => [0, innerHeight].map((cy) => Math.hypot(cx - x, cy - y)));
        return { radius: disc.width / 2, farthestCorner: Math.max(...corners) };
      });
    await page.waitForFunction(
      () => {
        const disc = document.querySelector(".theme-transition__disc")?.getBoundingClientRect();
        return !!disc && disc.width / 2 >= Math.hypot(innerWidth, innerHeight) / 2;
      },
      undefined,
      { polling: "raf", timeout: 1000 },
    );
    await page.waitForTimeout(150);
    const covered = await discReach();
    await page.waitForTimeout(150);
    expect(await discReach()).toEqual(covered);
    expect(covered.radius).toBeGreaterThan(covered.farthestCorner);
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

describe("the gate's measures", () => {
  const TWO_METHODS = [
    { name: "std", displayName: "Стандартный вход", visible: true },
    { name: "alt", displayName: "Резервный вход", visible: true },
  ];

  test("icons in buttons, form labels and the launch button's stripes read as designed", async () => {
    const page = await gatePage(false, TWO_METHODS);
    const { rows, expected } = designTable([
      // Icons inside a Button: 16 px.
      ["[aria-label='Свернуть окно'] svg", "width", "16px"],
      ["[aria-label='Свернуть окно'] svg", "height", "16px"],
      ["[aria-label='Закрыть окно'] svg", "width", "16px"],
      ["[aria-label='Закрыть окно'] svg", "height", "16px"],
      // Outside a Button the launch button's icon box keeps its 28-px icon.
      [".primary-launch-button__icon svg", "width", "28px"],
      // Form labels in the terminal-form-label style: 0.62 rem, weight 800.
      ["label[for='auth-method']", "font-size", "9.92px"],
      ["label[for='auth-method']", "font-weight", "800"],
      ["label[for='username']", "font-size", "9.92px"],
      ["label[for='username']", "font-weight", "800"],
      ["label[for='password']", "font-size", "9.92px"],
      ["label[for='password']", "font-weight", "800"],
      ["label[for='password']", "letter-spacing", "1.3888px"],
      ["label[for='password']", "text-transform", "uppercase"],
    ]);
    expect(await computedTable(page, rows)).toEqual(expected);
    expect(await page.getByText("Метод", { exact: true }).evaluate((label) => label.tagName)).toBe("LABEL");

    // White stripes at 6 % drawn at 42 % opacity: 0.0252, which the browser keeps in
    // steps of 1/255 (6/255 reads 0.024; the old 6 % read 0.06).
    const stripes = await page.locator(".primary-launch-button").evaluate((button) => getComputedStyle(button).backgroundImage);
    expect(stripes).toMatch(/^repeating-linear-gradient\(90deg, rgba\(255, 255, 255, 0\.024\) 0px, rgba\(255, 255, 255, 0\.024\) 1px/);
  });

  // Inside the gate focused fields keep the soft border and show no outline or glow.
  test.each([
    ["the login field", "#username"],
    ["the method select", "#auth-method"],
  ])("keyboard focus on %s draws no ring", async (_name, selector) => {
    const page = await gatePage(false, TWO_METHODS);
    await page.locator(selector).focus();
    await page.keyboard.press("Shift");
    const focus = await page.locator(selector).evaluate((field) => {
      const style = getComputedStyle(field);
      return { visible: field.matches(":focus-visible"), outline: style.outlineStyle, ring: style.boxShadow, border: style.borderTopColor };
    });
    expect(focus).toEqual({ visible: true, outline: "none", ring: "none", border: "rgba(244, 241, 232, 0.09)" });
  });
});
