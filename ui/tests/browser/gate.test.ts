// The gate in a real browser against the built page and a scripted page channel.
import { join } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, afterEach, beforeAll, beforeEach, describe, expect, test } from "vitest";

import {
  channelCalls,
  clearChannelCalls,
  fail,
  installFakeChannel,
  launchBrowser,
  ok,
  pageDist,
  screenshotDir,
  seriousAxeViolations,
  serveDir,
  type Browser,
  type ChannelScript,
  type StaticServer,
} from "./harness";

const METHODS = [
  { name: "std", displayName: "Стандартный вход", visible: true },
  { name: "alt", displayName: "Резервный вход", visible: true },
  { name: "hidden", displayName: "Служебный", visible: false },
];

// Profile commands answer with no profiles, so a successful sign-in ends in the registry.
const BASE: ChannelScript = {
  login_get_methods: ok(METHODS),
  login_try_authorize: fail("rest request failed: 401 Unauthorized"),
  login_authorize: ok({ userUuid: "u-1", accessToken: "T" }),
  login_get_current_user_profiles: ok([]),
  login_get_profiles_by_uuid: ok([]),
  login_fetch_profiles: ok([]),
};

// Polls wait this long on a loaded machine; nothing here measures time.
const WAIT = { timeout: 20_000 };

let server: StaticServer;
let browser: Browser;
let page: Page;

beforeAll(async () => {
  server = await serveDir(pageDist());
});
afterAll(async () => {
  await server?.close();
});
beforeEach(async () => {
  browser = await launchBrowser();
});
afterEach(async () => {
  await browser?.close();
});

async function open(script: ChannelScript): Promise<Page> {
  await installFakeChannel(browser.context, script);
  page = await browser.page();
  await page.goto(server.url);
  return page;
}

const loginField = () => page.getByRole("textbox", { name: "Логин" });
const gateCaption = () => page.locator(".window-frame__caption", { hasText: "Пропускной терминал" });
// The registry: its caption once the workspace draws it, or the screen marker.
const registry = () => page.locator('.window-frame__caption:has-text("Личные дела"), [data-screen="profiles"]').first();
const preloaderGone = () => page.locator(".preloader").waitFor({ state: "detached" });

describe("login gate in the browser", () => {
  test("the boot shows its captions and ends on the gate with the first method preselected", async () => {
    // The boot starts before the page's first render and sends its calls together, so
    // each answer is held long enough, counted from that start, for a loaded machine to
    // draw the caption that waits for it.
    await open({
      ...BASE,
      login_init: ok(null, 1500),
      login_get_methods: ok(METHODS, 3000),
    });
    await page.getByText("Синхронизация с runtime API…").waitFor();
    await page.getByText("Загрузка протоколов авторизации…").waitFor();
    await gateCaption().waitFor();
    await preloaderGone();

    const method = page.getByRole("combobox", { name: "Метод авторизации" });
    expect(await method.inputValue()).toBe("std");
    expect(await method.locator("option").allTextContents()).toEqual(["Стандартный вход", "Резервный вход"]);
    await expect.poll(() => loginField().evaluate((el) => el === document.activeElement), WAIT).toBe(true);
    const calls = await channelCalls(page);
    expect(calls[0]).toEqual({ cmd: "login_set_remember", args: { payload: { remember: false } } });
    // Besides the boot's own commands only the form's persistence sends the remember flag,
    // and, with remember off, asks the keyring once to forget its key.
    const others = calls.map((call) => call.cmd).filter((cmd) => cmd !== "login_set_remember");
    expect(others.filter((cmd) => cmd.startsWith("login_"))).toEqual(["login_init", "login_get_methods"]);
    expect(others.filter((cmd) => !cmd.startsWith("login_"))).toEqual(["keyring_forget_vault_key"]);
    await expect.poll(() => page.locator(".login-gate__typed").textContent(), WAIT).toBe("контур кпп готов к проверке пропуска");
    await page.screenshot({ path: join(screenshotDir(), "gate.png") });

    // No serious or critical accessibility faults on the gate.
    const violations = await seriousAxeViolations(page);
    expect(violations).toEqual([]);
  });

  test("a failed manual sign-in shows the fixed text inline and the authorization notice", async () => {
    await open({ ...BASE, login_authorize: fail("rest response failed: 403 Forbidden", 1500) });
    await gateCaption().waitFor();
    await preloaderGone();
    await loginField().fill("Gravik1337");
    await page.getByLabel("Пароль").fill("wrong-pass");
    await page.getByRole("combobox", { name: "Метод авторизации" }).selectOption("alt");
    await page.getByRole("button", { name: "Войти. Проверить пропуск" }).click();

    // While checking, the button is disabled and the head shows the tag.
    await page.getByRole("button", { name: "Войти. Проверка пропуска", disabled: true }).waitFor();
    await page.locator(".login-gate__tag", { hasText: "Проверка" }).waitFor();

    const inline = page.locator("form").getByRole("alert");
    await expect.poll(() => inline.textContent(), WAIT).toBe("Сбой протокола");
    const notice = page.locator(".terminal-toast");
    await notice.waitFor();
    expect(await notice.locator(".terminal-toast__label").textContent()).toBe("Сбой авторизации");
    expect(await notice.locator(".terminal-toast__message").textContent()).toBe("Сбой протокола");
    expect(await page.content()).not.toContain("403 Forbidden");
    await gateCaption().waitFor();

    const calls = await channelCalls(page);
    expect(calls.find((call) => call.cmd === "login_select_method")?.args).toEqual({ payload: { methodName: "alt" } });
    expect(calls.find((call) => call.cmd === "login_authorize")?.args).toEqual({
      payload: { login: "Gravik1337", password: "wrong-pass", methodName: "alt" },
    });
    await page.screenshot({ path: join(screenshotDir(), "gate-failed-sign-in.png") });
  });

  test("a remembered sign-in goes straight past the gate after a restart", async () => {
    await open(BASE);
    await gateCaption().waitFor();
    await preloaderGone();
    await loginField().fill("Gravik1337");
    await page.getByLabel("Пароль").fill("пароль-42");
    await page.getByText("Запомнить").click();
    expect(await page.getByRole("switch", { name: "Сохранить пропуск" }).getAttribute("aria-checked")).toBe("true");
    await page.getByRole("button", { name: "Войти. Проверить пропуск" }).click();
    await registry().waitFor({ state: "attached" });

    const stored = await page.evaluate(() => localStorage.getItem("launcher.vantr.password"));
    expect(stored).toMatch(/^\{"v":1,"alg":"AES-GCM","iv":"[A-Za-z0-9+/]{16}","data":"[A-Za-z0-9+/=]+"\}$/);
    expect(stored).not.toContain("пароль");

    await clearChannelCalls(page);
    await page.reload();
    await registry().waitFor({ state: "attached" });
    expect(await gateCaption().count()).toBe(0);
    // The service's calls in the order sent; the keyring's (the form's persistence asks it
    // for the vault key once the remembered credentials are read) interleave with them.
    const calls = (await channelCalls(page)).filter((call) => call.cmd.startsWith("login_"));
    expect(calls.map((call) => call.cmd).slice(0, 6)).toEqual([
      "login_set_remember",
      "login_init",
      "login_get_methods",
      "login_select_method",
      "login_try_authorize",
      "login_authorize",
    ]);
    expect(calls[0].args).toEqual({ payload: { remember: true } });
    expect(calls[5].args).toEqual({ payload: { login: "Gravik1337", password: "пароль-42", methodName: "std" } });
  });

  test("Escape inside the profile menu closes the menu and keeps the registry; outside it returns to the gate", async () => {
    const citizens = ok([
      { id: "p-1", display_name: "Ада" },
      { id: "p-2", display_name: "Борис" },
    ]);
    await open({ ...BASE, login_get_profiles_by_uuid: citizens, login_get_current_user_profiles: citizens, login_fetch_profiles: citizens });
    await gateCaption().waitFor();
    await preloaderGone();
    await page.getByRole("button", { name: "Войти. Проверить пропуск" }).click();
    const registryCaption = page.locator(".window-frame__caption", { hasText: "Личные дела" });
    await registryCaption.waitFor();
    // Two citizens and none remembered: nothing is chosen until one is clicked.
    await page.locator(".profile-citizen", { hasText: /Ада/i }).click();
    const menuButton = page.getByRole("button", { name: "Личное дело гражданина" });
    await menuButton.click();
    const menu = page.getByRole("menu", { name: "Меню профиля" });
    await menu.waitFor();
    const focusedRole = () => page.evaluate(() => document.activeElement?.getAttribute("role") ?? null);
    await expect.poll(focusedRole, WAIT).toBe("menuitem");

    await page.keyboard.press("Escape");
    await menu.waitFor({ state: "detached" });
    await expect.poll(() => menuButton.evaluate((button) => button === document.activeElement), WAIT).toBe(true);
    expect(await menuButton.getAttribute("aria-expanded")).toBe("false");
    expect(await registryCaption.count()).toBe(1);
    expect(await gateCaption().count()).toBe(0);

    // The same key with the menu closed leaves the registry, without the exit command.
    await page.keyboard.press("Escape");
    await gateCaption().waitFor();
    const exits = (await channelCalls(page)).filter((call) => call.cmd === "login_user_exit");
    expect(exits).toEqual([]);
  });
});
