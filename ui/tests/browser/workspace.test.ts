// The workspace in a real browser against the built page and a scripted page channel: from a
// remembered sign-in through the registry, sector list, cockpit, control panel, modules,
// launch, progress and journal, and back to the cockpit. Screenshots of every screen.
import { readFileSync, readdirSync } from "node:fs";
import { join } from "node:path";

import type { Page } from "playwright-core";
import { afterAll, beforeAll, describe, expect, test } from "vitest";

import {
  channelCalls,
  computedTable,
  designTable,
  installFakeChannel,
  launchBrowser,
  ok,
  pageDist,
  screenshotDir,
  serveDir,
  type Browser,
  type PageCall,
  type ChannelScript,
  type StaticServer,
} from "./harness";
import { FACE_RIGHT, capePng, serveTextures, skinPng, type Rgba, type TextureServer } from "./workspace-textures";

const FACE_ADA: Rgba = [220, 40, 30, 255];
const FACE_BORIS: Rgba = [30, 200, 60, 255];
const MB = 1024 * 1024;
const ESC = "\u001b";

let textures: TextureServer;
let server: StaticServer;
let browser: Browser;
let page: Page;

function profiles(base: string) {
  return [
    { id: "a1b2c3d4-e5f6-0000", display_name: "Ада", skin: `${base}/ada.png`, cloakUrl: `${base}/cape.png` },
    { uuid: "b0r1s-77", displayName: "Борис", skin: `${base}/boris.png` },
    { name: "scout" },
  ];
}

function servers(base: string) {
  return [
    {
      uuid: "s-north",
      title: "Север",
      minecraftVersion: "1.21.1",
      info: "Холодный контур",
      fullinfo: { type: "survival", world_size: 8000 },
      properties: { card_image: `${base}/north-card.png`, page_image: `${base}/north-page.png` },
    },
    { uuid: "s-ember", title: "Пепел", version: { original: "1.20.4" }, fullinfo: { the_end_size: 3000 } },
  ];
}

const SETTINGS = {
  maxMemoryMb: 8192,
  reservedMemoryMb: 2048,
  selectedJavaPath: "",
  javaVersions: [
    { path: "/opt/java17", majorVersion: 17, recommended: true, selected: true },
    { path: "/opt/java21", majorVersion: 21 },
  ],
  flags: [
    { name: "AUTO_ENTER", enabled: false },
    { name: "EXTRA_JVM_ARGS", enabled: true },
  ],
  optionals: [
    { name: "minimap", enabled: false, category: "Интерфейс", dependencies: ["core-lib"], info: "Карта мира в углу экрана" },
    { name: "core-lib", enabled: false, visible: false },
    { name: "shaders", enabled: false, category: "Графика" },
  ],
  untouched: { kept: true },
};

const logs = [
  "Launch requested for s-north",
  `${ESC}[36mDownload stage: hashing${ESC}[0m`,
  "Total download: 10485760",
  "Download stage: download",
  `${ESC}[32mDownload complete${ESC}[0m`,
  "Minecraft process started pid=4242",
  "[Render thread/INFO]: Setting user: Ada",
];

const LAUNCH_STATES = [
  { status: "launching", stage: "hashing", logs: logs.slice(0, 2), canTerminate: true, debugEnabled: true },
  { status: "launching", stage: "download", totalDownload: 10 * MB, currentDownload: 2 * MB, speedMbps: 12.5, logs: logs.slice(0, 4), canTerminate: true, debugEnabled: true },
  { status: "launching", stage: "download", totalDownload: 10 * MB, currentDownload: 6 * MB, speedMbps: 18, logs: logs.slice(0, 4), canTerminate: true, debugEnabled: true },
  { status: "launching", stage: "download", totalDownload: 10 * MB, currentDownload: 9 * MB, speedMbps: 20, logs: logs.slice(0, 4), canTerminate: true, debugEnabled: true },
  { status: "running", stage: "running", logs, canTerminate: true, debugEnabled: true, launcherInfo: "runtime 2.4", message: "Сектор принял гражданина" },
];

function script(base: string): ChannelScript {
  return {
    login_get_methods: ok([{ name: "std", displayName: "Стандартный вход", visible: true }]),
    login_try_authorize: ok({ uuid: "user-1" }),
    login_get_profiles_by_uuid: ok(profiles(base)),
    login_fetch_servers: ok(servers(base)),
    login_get_server_by_uuid: ok(servers(base)[0]),
    login_get_server_settings: ok(SETTINGS),
    login_get_runtime_settings: ok({ debugEnabled: false, closeAfterLaunch: false }),
    login_save_runtime_settings: ok({ debugEnabled: true, closeAfterLaunch: false }),
    login_save_server_settings: ok({}),
    login_launch_minecraft: ok({ accepted: true }),
    // Each state answers several polls in a row, so every phase stays on screen a while.
    login_get_launch_state: LAUNCH_STATES.flatMap((state) => Array.from({ length: 6 }, () => ok(state, 100))),
    login_terminate_launch: ok({}),
  };
}

// Counts WebGL contexts made and lost, so a viewer leak shows as contexts left alive.
async function watchWebGlContexts(): Promise<void> {
  await browser.context.addInitScript(() => {
    const made = new WeakSet<object>();
    const counts = { made: 0, lost: 0 };
    (window as unknown as { __webgl: typeof counts }).__webgl = counts;
    const original = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (this: HTMLCanvasElement, kind: string, ...rest: unknown[]) {
      const context = (original as (...args: unknown[]) => RenderingContext | null).call(this, kind, ...rest);
      if (context && kind.startsWith("webgl") && !made.has(context)) {
        made.add(context);
        counts.made += 1;
        this.addEventListener("webglcontextlost", () => (counts.lost += 1), { once: true });
      }
      return context;
    } as typeof original;
  });
}

const webgl = () => page.evaluate(() => (window as unknown as { __webgl: { made: number; lost: number } }).__webgl);
const caption = (text: string) => page.locator(".window-frame__caption", { hasText: text });
const back = () => page.getByRole("button", { name: "Назад" });
const calls = async (cmd: string): Promise<PageCall[]> => (await channelCalls(page)).filter((call) => call.cmd === cmd);
// Screenshots wait until the screen switch has faded in.
async function shot(name: string): Promise<void> {
  await page.waitForFunction(() => {
    const bodies = document.querySelectorAll(".screen-body");
    return bodies.length === 1 && getComputedStyle(bodies[0]).opacity === "1";
  });
  await page.screenshot({ path: join(screenshotDir(), `workspace-${name}.png`) });
}

// Resolves after two animation frames, by which a key's screen change has been drawn.
const nextFrames = () => page.evaluate(() => new Promise<void>((done) => requestAnimationFrame(() => requestAnimationFrame(() => done()))));

// The colour of one pixel of a 2D canvas, read in the page.
async function pixel(selector: string, x: number, y: number): Promise<number[]> {
  return page.locator(selector).first().evaluate(
    (canvas: HTMLCanvasElement, [px, py]) => Array.from(canvas.getContext("2d")!.getImageData(px, py, 1, 1).data),
    [x, y],
  );
}

beforeAll(async () => {
  server = await serveDir(pageDist());
  browser = await launchBrowser();
  textures = await serveTextures({
    "/ada.png": skinPng(FACE_ADA),
    "/boris.png": skinPng(FACE_BORIS),
    "/cape.png": capePng([250, 200, 20, 255]),
    "/north-card.png": capePng([90, 140, 200, 255]),
    "/north-page.png": capePng([30, 60, 90, 255]),
  });
  await browser.context.grantPermissions(["clipboard-read", "clipboard-write"], { origin: server.url });
  await watchWebGlContexts();
  await browser.context.addInitScript(() => {
    // A remembered citizen: the boot signs in by itself.
    if (!localStorage.getItem("launcher.vantr.remember")) {
      localStorage.setItem("launcher.vantr.remember", "true");
      localStorage.setItem("launcher.vantr.login", "ada");
    }
  });
  await installFakeChannel(browser.context, script(textures.url));
  page = await browser.context.newPage();
  await page.goto(server.url);
});

afterAll(async () => {
  await browser?.close();
  await server?.close();
  await textures?.close();
});

describe("page build", () => {
  // The gate must not wait for the 3D viewer: it lives in a chunk loaded on first use.
  test("the initial scripts do not carry the 3D viewer", () => {
    const dist = pageDist();
    const html = readFileSync(join(dist, "index.html"), "utf8");
    const initial = [...html.matchAll(/(?:src|href)="\/(assets\/[^"]+\.js)"/g)].map((match) => match[1]);
    expect(initial.length).toBeGreaterThan(0);
    const carriesViewer = (file: string) => readFileSync(join(dist, file), "utf8").includes("WebGLRenderer");
    expect(initial.filter(carriesViewer)).toEqual([]);
    const chunks = readdirSync(join(dist, "assets")).filter((file) => file.endsWith(".js"));
    expect(chunks.map((file) => `assets/${file}`).filter(carriesViewer)).toHaveLength(1);
  });
});

describe("workspace in the browser", () => {
  test("registry: avatars, passport and a walking skin preview", { timeout: 120_000 }, async () => {
    await caption("Личные дела").waitFor();
    const citizens = page.locator(".profile-citizen");
    await expect.poll(() => citizens.count()).toBe(3);
    await expect.poll(() => page.getByText("3 записи").count()).toBe(1);

    // The face avatar draws the skin's face square over the whole canvas, not the hat
    // layer, and unsmoothed: the two halves meet without blended pixels.
    const avatar = ".profile-citizen:nth-child(1) canvas.face-avatar";
    await expect.poll(() => pixel(avatar, 0, 0)).toEqual([...FACE_ADA]);
    expect(await pixel(avatar, 19, 20)).toEqual([...FACE_ADA]);
    expect(await pixel(avatar, 20, 20)).toEqual([...FACE_RIGHT]);
    expect(await pixel(avatar, 39, 39)).toEqual([...FACE_RIGHT]);
    await expect.poll(() => pixel(".profile-citizen:nth-child(2) canvas.face-avatar", 0, 39)).toEqual([...FACE_BORIS]);
    // The third profile has no skin: no avatar canvas, no viewer later.
    expect(await page.locator(".profile-citizen:nth-child(3) canvas").count()).toBe(0);

    await page.locator(".profile-identity__field dd", { hasText: "A1B2C3D4" }).waitFor();
    await page.getByText("маршрут открыт").waitFor();
    const preview = page.getByTestId("skin-preview");
    await preview.waitFor();
    expect(await preview.evaluate((canvas: HTMLCanvasElement) => [canvas.clientWidth, canvas.clientHeight])).toEqual([84, 152]);
    expect(textures.requests).toEqual(expect.arrayContaining(["/ada.png", "/cape.png"]));
    // The walking animation keeps redrawing the model.
    const frame = () => preview.screenshot().then((png) => png.toString("base64"));
    const first = await frame();
    await expect.poll(frame, { timeout: 5000 }).not.toBe(first);
    await shot("registry");
  });

  // The software WebGL renderer is slow on a busy machine, hence the longer time-out.
  test("every change of the highlighted profile shows the picked skin on the one viewer", { timeout: 150_000 }, async () => {
    const preview = page.getByTestId("skin-preview");
    await preview.evaluate((canvas) => ((canvas as HTMLCanvasElement & { first?: boolean }).first = true));
    const before = await webgl();
    for (const name of ["Борис", "SCOUT", "Борис", "Ада"]) {
      const citizen = page.locator(".profile-citizen", { hasText: new RegExp(name, "i") });
      await citizen.click();
      await expect.poll(() => citizen.getAttribute("aria-pressed")).toBe("true");
      // SCOUT has no skin: its card shows the person icon and no preview.
      await expect.poll(() => preview.count()).toBe(name === "SCOUT" ? 0 : 1);
    }
    // The card built last shows the same canvas, on the same context, as the first one.
    expect(await preview.evaluate((canvas) => (canvas as HTMLCanvasElement & { first?: boolean }).first)).toBe(true);
    expect(await webgl()).toEqual(before);
  });

  test("sector list and cockpit", async () => {
    await page.getByRole("button", { name: "Продолжить. Войти в сектор" }).click();
    await caption("Секторы государства").waitFor();
    expect(await page.evaluate(() => localStorage.getItem("launcher.vantr.lastProfileId"))).toBe("a1b2c3d4-e5f6-0000");
    await page.getByText("2 шт.").waitFor();
    await page.getByText("1.20.4 · Тарнвик").waitFor();
    await page.locator(".server-route", { hasText: "Пепел" }).click();
    await page.getByRole("heading", { name: "Пепел" }).waitFor();
    expect(await page.locator(".sector-facts__line", { hasText: "END" }).textContent()).toContain("3000");
    await page.locator(".server-route", { hasText: "Север" }).click();
    // Pictures: the route thumbnail and the preview's page picture.
    const loaded = (selector: string) => page.locator(selector).first().evaluate((image: HTMLImageElement) => image.complete && image.naturalWidth);
    await expect.poll(() => loaded(".server-route img")).toBe(64);
    await expect.poll(() => page.locator(".server-preview .sector-picture").getAttribute("src")).toBe(`${textures.url}/north-page.png`);
    await expect.poll(() => loaded(".server-preview .sector-picture")).toBe(64);
    await shot("sector-list");

    await page.getByRole("button", { name: "Продолжить. Открыть пульт" }).click();
    await caption("Пульт сектора").waitFor();
    expect((await calls("login_get_server_by_uuid")).at(-1)?.args).toEqual({ payload: { serverUuid: "s-north" } });
    await page.getByText("Холодный контур").waitFor();
    await expect.poll(() => back().count()).toBe(1);
    await shot("cockpit");

    // The community tile goes to the browser through the host's opener.
    await page.getByRole("link", { name: "Discord" }).click();
    await expect.poll(async () => (await calls("plugin:opener|open_url")).length).toBe(1);
    expect((await calls("plugin:opener|open_url"))[0].args).toEqual({ url: await page.getByRole("link", { name: "Discord" }).getAttribute("href") });
    await caption("Пульт сектора").waitFor();
  });

  test("control panel: slider, flag, runtime switch and save", async () => {
    await page.getByRole("button", { name: "Пульт. RAM / Java" }).click();
    await caption("Настройки").waitFor();
    const slider = page.getByRole("slider", { name: "Оперативная память" });
    expect(await slider.inputValue()).toBe("2");
    await slider.focus();
    await page.keyboard.press("ArrowRight");
    await page.keyboard.press("ArrowRight");
    await page.locator(".memory-panel .terminal-meta", { hasText: "4 ГБ" }).waitFor();
    // Icons in the title bar's and the footer's buttons: 16 px.
    const icons = designTable(
      ["[aria-label='Назад'] svg", "[aria-label='Свернуть окно'] svg", ".settings-footer__button:first-child svg", ".settings-footer__button:last-child svg"].flatMap(
        (selector) => [
          [selector, "width", "16px"],
          [selector, "height", "16px"],
        ] as [string, string, string][],
      ),
    );
    expect(await computedTable(page, icons.rows)).toEqual(icons.expected);
    expect(await page.getByRole("combobox", { name: "Исполнительная среда Java" }).inputValue()).toBe("/opt/java17");
    await page.getByRole("switch", { name: "Флаг: Автовход" }).click();
    await page.getByText("2/2").waitFor();
    await page.getByRole("switch", { name: "Режим отладки лаунчера" }).click();
    await expect.poll(async () => (await calls("login_save_runtime_settings")).map((call) => call.args)).toEqual([{ payload: { debugEnabled: true } }]);
    await shot("control-panel");

    // Escape inside the slider or the Java select stays; elsewhere it leads back to the cockpit.
    // Each shows one focus ring: the slider its halo, the select its 2-px ring; no outline.
    const rings = [
      [page.getByRole("slider", { name: "Оперативная память" }), "rgba(83, 199, 216, 0.14) 0px 0px 0px 4px"],
      [page.getByRole("combobox", { name: "Исполнительная среда Java" }), "rgba(83, 199, 216, 0.35) 0px 0px 0px 2px"],
    ] as const;
    for (const [field, ring] of rings) {
      await field.focus();
      await page.keyboard.press("Escape");
      await nextFrames();
      expect(await caption("Настройки").count()).toBe(1);
      expect(await caption("Пульт сектора").count()).toBe(0);
      const focus = await field.evaluate((element) => {
        const style = getComputedStyle(element);
        return { visible: element.matches(":focus-visible"), outline: style.outlineStyle, ring: style.boxShadow };
      });
      expect(focus).toEqual({ visible: true, outline: "none", ring });
    }
    await page.locator(".settings-row__title").first().click();
    await page.keyboard.press("Escape");
    await caption("Пульт сектора").waitFor();
  });

  test("modules, then the panel by Escape: one save carries modules, slider and flag", async () => {
    await page.getByRole("button", { name: "Модули. Сборка" }).click();
    await caption("Модули").waitFor();
    await page.getByText("0/2").waitFor();
    await page.getByText("Требует: core-lib").waitFor();
    await page.getByRole("switch", { name: "Модуль: minimap" }).click();
    await page.getByText("Активен").waitFor();
    await page.getByText("1/2").waitFor();
    await page.getByRole("button", { name: /Графика/ }).click();
    await page.getByRole("switch", { name: "Модуль: shaders" }).waitFor();
    await page.getByRole("button", { name: /Интерфейс/ }).click();
    await shot("modules");

    // Escape leads to the control panel with the local copy kept.
    await page.keyboard.press("Escape");
    await caption("Настройки").waitFor();
    await page.getByRole("slider", { name: "Оперативная память" }).focus();
    await page.keyboard.press("End");
    await page.locator(".memory-panel .terminal-meta", { hasText: "8 ГБ" }).waitFor();
    await page.getByRole("switch", { name: "Флаг: Автовход" }).click();
    await page.getByRole("button", { name: "Сохранить" }).click();
    await caption("Пульт сектора").waitFor();
    const saved = (await calls("login_save_server_settings")).at(-1)?.args as { payload: { serverUuid: string; settings: Record<string, unknown> } };
    expect(saved.payload).toEqual({
      serverUuid: "s-north",
      settings: {
        ...SETTINGS,
        reservedMemoryMb: 8192,
        flags: [{ name: "AUTO_ENTER", enabled: true }, SETTINGS.flags[1]],
        optionals: [{ ...SETTINGS.optionals[0], enabled: true }, { ...SETTINGS.optionals[1], enabled: true }, SETTINGS.optionals[2]],
        enabledFlags: ["AUTO_ENTER", "EXTRA_JVM_ARGS"],
        enabledOptionals: ["minimap", "core-lib"],
      },
    });
  });

  test("launch, rising progress, journal with rewritten lines, copy, stop, back", async () => {
    await page.getByRole("button", { name: "Играть. Запустить сектор" }).click();
    await caption("Снабжение сектора").waitFor();
    expect((await calls("login_launch_minecraft"))[0].args).toEqual({
      payload: { serverUuid: "s-north", playerProfileId: "a1b2c3d4-e5f6-0000", playerProfileName: "Ада" },
    });
    await page.getByRole("heading", { name: "Поставка пакетов" }).waitFor();
    await page.getByText("2.0 MB / 10.0 MB").waitFor();
    await shot("progress");
    await page.getByText("6.0 MB / 10.0 MB").waitFor();
    await page.getByText("60.0% · 18.0 Mbit/s").waitFor();
    await expect.poll(() => page.getByRole("progressbar").getAttribute("aria-valuenow")).toBe("60");

    await caption("Журнал системы").waitFor();
    const log = page.getByLabel("Журнал запуска");
    await expect.poll(() => log.textContent()).toBe(
      [
        "[INFO] Запрошена активация сектора",
        "[INFO] Протокол: Сверка протоколов",
        "[INFO] Общий объем: 10.0 MB",
        "[INFO] Протокол: Поставка пакетов",
        "[INFO] Поставка пакетов завершена",
        "[INFO] Процесс сектора запущен",
        "[Render thread/INFO]: Setting user: Ada",
      ].join("\n"),
    );
    await page.getByText("runtime 2.4").waitFor();
    await page.getByText("Сектор принял гражданина").waitFor();
    await shot("journal");
    const journalIcons = designTable(
      [".launch-journal__buttons .button:first-child svg", ".launch-stop svg"].flatMap(
        (selector) => [
          [selector, "width", "16px"],
          [selector, "height", "16px"],
        ] as [string, string, string][],
      ),
    );
    expect(await computedTable(page, journalIcons.rows)).toEqual(journalIcons.expected);

    await page.getByRole("button", { name: "Копировать" }).click();
    await expect.poll(() => page.evaluate(() => navigator.clipboard.readText())).toContain("[INFO] Процесс сектора запущен");

    await page.getByRole("button", { name: "Стоп" }).click();
    await expect.poll(async () => (await calls("login_terminate_launch")).length).toBe(1);

    await back().click();
    await caption("Пульт сектора").waitFor();
    const polls = (await calls("login_get_launch_state")).length;
    await page.waitForTimeout(1200);
    expect((await calls("login_get_launch_state")).length).toBe(polls);
    await shot("cockpit-after-launch");
  });
});
