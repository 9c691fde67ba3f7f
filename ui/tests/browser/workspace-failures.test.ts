// The workspace's failure paths in a real browser: a sector list that fails right after
// sign-in and is retried once by itself, a single sector's cockpit without a way back, a
// refused launch, and a launch that the service reports as failed.
import { join } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import {
  channelCalls,
  fail,
  installFakeChannel,
  launchBrowser,
  ok,
  pageDist,
  screenshotDir,
  serveDir,
  type Browser,
  type ChannelScript,
  type StaticServer,
} from "./harness";

const SCRIPT: ChannelScript = {
  login_get_methods: ok([{ name: "std", displayName: "Стандартный вход", visible: true }]),
  login_try_authorize: ok({ uuid: "user-1" }),
  login_get_profiles_by_uuid: ok([{ id: "solo-profile", display_name: "Одиночка" }]),
  login_fetch_servers: [fail("rest request failed: connection refused"), ok([{ uuid: "only", title: "Единственный" }])],
  login_get_server_by_uuid: ok({ uuid: "only", title: "Единственный" }),
  login_launch_minecraft: [fail("rest response failed: 503"), ok({})],
  login_get_launch_state: ok({ status: "error", error: "java missing", stage: "download", totalDownload: 100, currentDownload: 50, canTerminate: false }),
};

let server: StaticServer;
let browser: Browser;
let page: Page;

const caption = (text: string) => page.locator(".window-frame__caption", { hasText: text });
const toast = () => page.getByRole("alert").filter({ hasText: "Сбой" });
const count = async (cmd: string) => (await channelCalls(page)).filter((call) => call.cmd === cmd).length;

beforeAll(async () => {
  server = await serveDir(pageDist());
  browser = await launchBrowser();
  await browser.context.addInitScript(() => {
    if (!localStorage.getItem("launcher.vantr.remember")) {
      localStorage.setItem("launcher.vantr.remember", "true");
      localStorage.setItem("launcher.vantr.login", "solo");
    }
  });
  await installFakeChannel(browser.context, SCRIPT);
  page = await browser.context.newPage();
  await page.goto(server.url);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
});

describe("workspace failures in the browser", () => {
  test("a sector list that fails after sign-in is retried once from the registry", async () => {
    await caption("Секторы государства").waitFor();
    expect(await count("login_fetch_servers")).toBe(2);
    await page.getByText("1 шт.").waitFor();
  });

  test("a single sector's cockpit has no back button and ignores Escape", async () => {
    await page.getByRole("button", { name: "Продолжить. Открыть пульт" }).click();
    await caption("Пульт сектора").waitFor();
    expect(await page.getByRole("button", { name: "Назад" }).count()).toBe(0);
    await page.keyboard.press("Escape");
    await page.waitForTimeout(400);
    expect(await caption("Пульт сектора").count()).toBe(1);
  });

  test("a refused launch stays on the cockpit with its notice", async () => {
    await page.getByRole("button", { name: "Играть. Запустить сектор" }).click();
    await toast().filter({ hasText: "Сбой запуска сектора" }).waitFor();
    expect(await caption("Пульт сектора").count()).toBe(1);
  });

  test("a launch the service reports as failed shows red on the progress screen and its own text", async () => {
    await page.getByRole("button", { name: "Играть. Запустить сектор" }).click();
    await caption("Снабжение сектора").waitFor();
    await page.getByRole("heading", { name: "Сбой протокола" }).waitFor();
    await page.locator(".launch-progress__error", { hasText: "java missing" }).waitFor();
    await toast().filter({ hasText: "java missing" }).waitFor();
    expect(await page.getByRole("button", { name: "Стоп" }).isDisabled()).toBe(true);
    await expect
      .poll(() => page.locator(".progress-gauge__value").evaluate((arc) => getComputedStyle(arc).stroke))
      .toBe("rgb(211, 95, 91)");
    await page.waitForFunction(() => getComputedStyle(document.querySelector(".screen-body")!).opacity === "1");
    await page.screenshot({ path: join(screenshotDir(), "workspace-progress-error.png") });

    // Leaving stops the polling; the launch itself is not stopped.
    await page.keyboard.press("Escape");
    await caption("Пульт сектора").waitFor();
    expect(await count("login_terminate_launch")).toBe(0);
  });
});
