// A player's whole journey in the real launcher window under Xvfb, against a freshly
// started development service: cold start, a refused and an accepted sign-in, the
// registry (whose preview stands still while the window has no focus), the sector list
// and cockpit, the control panel and the modules, a launch with progress and journal, a
// broken sector, the profile menu and sign-out, closing the window, the automatic sign-in
// of the next start, and an account with HD skins. Every screen is photographed and
// checked against the content policy, those of the first account also audited for
// accessibility; the service's request journal shows what the launcher asked for; faces
// and skin previews are read from the screen.
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, readFileSync, readdirSync } from "node:fs";
import path from "node:path";
import { after, describe } from "node:test";

import { LauncherSession, makeTempDir, removeTree, sleep } from "../harness/launcher.mjs";
import { DevService, launcherEnv } from "../harness/devservice.mjs";
import { KEY, PATIENCE_MS, Player, clipboardText, signIn } from "../harness/player.mjs";
import { SCREEN, SELECT } from "../harness/screens.mjs";
import { compareFace, fetchSkin, hueShare, shirtColour } from "../harness/skins.mjs";
import { orderedSteps } from "../harness/steps.mjs";
import { DEMO, WORLD, sectorTitled } from "../harness/world.mjs";

// Service clock speed: a launch then runs through its download in a few seconds and the
// game "runs" long enough for the journal's buttons.
const TIME_SCALE = 1.5;
const SCREENSHOTS = process.env.TARNWICK_E2E_SCREENSHOTS ?? makeTempDir("e2e-screenshots");
// Set by scripts/screenshots: these screens are copied there for the README.
const PUBLISH_DIR = process.env.TARNWICK_PUBLISH_SCREENSHOTS || null;
const PUBLISHED = ["gate", "registry", "cockpit", "control-panel", "progress", "journal"];

const RANGER = DEMO.profiles[0];
const COURIER = DEMO.profiles[1];
// An account whose skins are HD (128 x 128 and 256 x 256); the demo account, which the
// README's pictures show, keeps its 64 x 64 skins.
const ARTISAN = WORLD.users.find((user) => user.login === "artisan");
const BOREALIS = sectorTitled("Бореалис");
const FRONTIER = sectorTitled("Рубеж");

// Accessibility rules the screens' own design breaks, each limited to the elements
// concerned.
const AUDIT_EXCEPTIONS = [
  {
    // The title bar's profile button is named "Личное дело гражданина" while it shows
    // the profile's name and "Профиль".
    id: "label-content-name-mismatch",
    covers: (target) => target === ".profile-menu__button",
  },
];

const FIRST_JOURNAL_LINES = [
  "[INFO] Запрошена активация сектора",
  "[INFO] Протокол: Проверка манифеста",
  "Asset index verified",
  "[INFO] Протокол: Сверка протоколов",
  "Hashed local files",
  "[INFO] Протокол: Проверка целостности",
  "[INFO] Общий объем: 50.0 MB",
  "[INFO] Протокол: Поставка пакетов",
  "Downloaded 25% of 50.0 MB",
  "Downloaded 50% of 50.0 MB",
  "Downloaded 75% of 50.0 MB",
  "[INFO] Поставка пакетов завершена",
  "[INFO] Протокол: Очистка лишних пакетов",
  "Removed stale files",
  "[INFO] Протокол: Подготовка исполнительной среды",
  "[INFO] Протокол: Активация сектора",
  `Starting game client for ${COURIER.name}`,
  "[INFO] Процесс сектора запущен",
];

// How many of the last lines the journal shows.
const JOURNAL_WINDOW = 26;

// The boot's captions up to its first request to the service.
const BOOT_CAPTIONS = ["Инициализация терминала…", "Синхронизация с runtime API…", "Загрузка протоколов авторизации…"];

// Collects what the page's content policy refused: the violation events, and the reports of
// the reporting API, whose buffer also holds those from before the collector was installed.
// Installed once per page; returns what it holds so far.
const POLICY_VIOLATIONS = `
  if (!window.__policyViolations) {
    const seen = (window.__policyViolations = []);
    document.addEventListener("securitypolicyviolation", (event) =>
      seen.push({ directive: event.effectiveDirective, blocked: event.blockedURI,
                  source: event.sourceFile, line: event.lineNumber, sample: event.sample }));
    if (typeof ReportingObserver === "function") {
      new ReportingObserver((reports) => {
        for (const { body } of reports) {
          seen.push({ directive: body.effectiveDirective, blocked: body.blockedURL,
                      source: body.sourceFile, line: body.lineNumber, sample: body.sample, report: true });
        }
      }, { types: ["csp-violation"], buffered: true }).observe();
    }
  }
  return window.__policyViolations;`;

// One ordered scenario: a failed step skips the rest.
const step = orderedSteps();

const xdotool = (...args) => execFileSync("xdotool", args.map(String), { encoding: "utf8", timeout: 10000 }).trim();

// Takes the keyboard focus from every program's window, as a click on the desktop would:
// the screen's root window takes it. With no window manager, the root holding the focus
// hands the keyboard to the window under the pointer, so the pointer leaves first. Returns
// a function that gives `window` the focus and the pointer back.
function focusDesktop(window) {
  const pointer = /x:(\d+) y:(\d+)/.exec(xdotool("getmouselocation"));
  const root = /Window id: (0x[0-9a-f]+)/.exec(execFileSync("xwininfo", ["-root"], { encoding: "utf8", timeout: 10000 }))[1];
  xdotool("mousemove", 0, 0);
  xdotool("windowfocus", "--sync", root);
  return () => {
    xdotool("mousemove", pointer[1], pointer[2]);
    xdotool("windowfocus", "--sync", window);
  };
}

// The X window of the launcher `pid`.
function launcherWindow(pid) {
  return xdotool("search", "--all", "--onlyvisible", "--pid", pid, "--name", "^Тарнвик$").split("\n")[0];
}

const endpoint = (entry) => `${entry.method} ${entry.path}`;

// Reads `read()` until `good(value)` or the patience runs out; the last value either way,
// for an assertion that shows what was seen.
async function lastRead(read, good, timeoutMs = PATIENCE_MS) {
  const deadline = Date.now() + timeoutMs;
  for (;;) {
    const value = await read();
    if (good(value) || Date.now() > deadline) return value;
    await sleep(100);
  }
}

// Rounded corners of the face avatars: the registry's 40 x 40 and the title bar's 24 x 24.
const LIST_AVATAR_RADIUS = 10;
const TITLE_BAR_AVATAR_RADIUS = 6;
// The share of the preview that the model's shirt covers at least.
const SHIRT_SHARE = 0.04;

describe("a player's journey through the launcher", { timeout: 900000 }, () => {
  const home = makeTempDir("journey");
  // The launcher's data folder, as launcherEnv places it.
  const dataHome = path.join(home, "data");
  const stateDir = path.join(home, "service-state");
  mkdirSync(path.join(home, "cache"));
  let service;
  let session;
  let player;
  // Every service started, and the output of every launcher that has ended.
  const services = [];
  const launcherOutputs = [];
  function endSession() {
    launcherOutputs.push(session.output());
    session.cleanup();
    session = null;
  }

  // Serious and critical accessibility findings on the screen shown fail the step.
  async function audit(name) {
    assert.deepEqual(await player.audit(name, AUDIT_EXCEPTIONS), [], `accessibility of "${name}"`);
  }

  // Nothing the page did so far was refused by its content policy.
  async function policyKept(name) {
    assert.deepEqual(await player.script(POLICY_VIOLATIONS), [], `content policy on "${name}"`);
  }

  // Pictures the screen, then audits it and checks the content policy held.
  async function record(name) {
    await player.screenshot(name);
    await audit(name);
    await policyKept(name);
  }

  // The service's journal from entry `seq` on, pictures left out (the web view loads
  // and reloads them as it sees fit).
  async function journalSince(seq = 0) {
    return (await service.journal()).filter((entry) => entry.seq >= seq && !entry.path.startsWith("/assets/"));
  }

  async function lastSeq() {
    const entries = await service.journal();
    return entries.length === 0 ? 0 : entries.at(-1).seq + 1;
  }

  // The journal entries for one endpoint from entry `since` on, once there is one.
  async function requestsTo(method, route, { since = 0 } = {}) {
    return player.waitFor(async () => {
      const found = (await journalSince(since)).filter(
        (entry) => entry.method === method && entry.path === route,
      );
      return found.length > 0 && found;
    }, `${method} ${route} at the service`);
  }

  async function openProfileMenuItem(text) {
    await player.click(SELECT.profileButton);
    await player.click(SELECT.menuItem, { text });
  }

  const skinOf = (profile) => fetchSkin(`${service.baseUrl}/assets/${profile.skin}`);

  // The face avatar in `selector` shows `profile`'s face on the screen.
  async function assertFaceOnScreen(selector, profile, radius) {
    const skin = await skinOf(profile);
    const seen = await lastRead(
      async () => compareFace(skin, await player.screenPixels(selector), { radius }),
      (result) => result.mismatches === 0,
    );
    assert.deepEqual(seen, { compared: seen.compared, mismatches: 0, colours: seen.colours }, `${profile.name} in ${selector}`);
    assert.ok(seen.compared >= 100, `${seen.compared} pixels of ${profile.name}'s face compared`);
    assert.ok(seen.colours > 1, `${profile.name}'s face is more than one colour`);
  }

  // Each listed profile's avatar shows its face on the screen, in list order.
  async function assertListFaces(profiles) {
    for (const [index, profile] of profiles.entries()) {
      await assertFaceOnScreen(`.profile-citizen:nth-child(${index + 1}) canvas.face-avatar`, profile, LIST_AVATAR_RADIUS);
    }
  }

  // The skin preview shows `profile`'s model on the screen (its shirt's colour covers part
  // of it) and keeps moving.
  async function assertPreviewOnScreen(profile) {
    const preview = "[data-testid=skin-preview]";
    const shirt = shirtColour(await skinOf(profile));
    const first = await lastRead(
      () => player.screenPixels(preview),
      (shot) => hueShare(shot, shirt) >= SHIRT_SHARE,
    );
    const share = hueShare(first, shirt);
    assert.ok(share >= SHIRT_SHARE, `${profile.name}'s shirt covers ${(share * 100).toFixed(1)} % of the preview`);
    await player.waitFor(
      async () => !(await player.screenPixels(preview)).rgb.equals(first.rgb),
      `${profile.name}'s preview to move on the screen`,
    );
  }

  // While the window has no focus the preview stands still (nobody watches it), and once
  // the window has the focus back it walks on.
  async function assertPreviewPausesWithoutFocus() {
    const preview = "[data-testid=skin-preview]";
    const giveBack = focusDesktop(launcherWindow(session.pid()));
    let still;
    try {
      await player.waitFor(() => player.script("return !document.hasFocus()"), "the page to lose the focus");
      // A frame the loop drew before the page heard of the blur may still reach the screen.
      still = await player.screenPixels(preview);
      await player.waitFor(async () => {
        await sleep(300);
        const now = await player.screenPixels(preview);
        const same = now.rgb.equals(still.rgb);
        still = now;
        return same;
      }, "the preview to stand still");
      // A walking model changes between any two of these.
      for (let shot = 0; shot < 4; shot += 1) {
        await sleep(400);
        assert.ok((await player.screenPixels(preview)).rgb.equals(still.rgb), "the preview moved without the focus");
      }
    } finally {
      giveBack();
    }
    await player.waitFor(() => player.script("return document.hasFocus()"), "the page to have the focus again");
    await player.waitFor(async () => !(await player.screenPixels(preview)).rgb.equals(still.rgb), "the preview to walk on");
  }

  after(async () => {
    await session?.stop();
    session?.cleanup();
    await service?.stop();
    await removeTree(home);
  });

  step("1. a cold start boots with its captions and ends on the gate", async () => {
    // A steady line a second from the running game takes the journal past what it shows,
    // so the copy can tell all lines from the visible ones; the game runs long enough for
    // "Стоп" to find it running on a slow machine.
    service = await DevService.start({
      stateDir,
      timeScale: TIME_SCALE,
      options: ["--game-log-rate", "1", "--game-run-seconds", "120"],
    });
    services.push(service);
    // Held service: the boot stops at its first request, the method list.
    service.hold();
    session = await LauncherSession.start({ env: launcherEnv(service, home) });
    player = new Player(session, { screenshots: SCREENSHOTS, publishDir: PUBLISH_DIR, published: PUBLISHED });
    await player.script(POLICY_VIOLATIONS);
    // Captions in the order they appear, until the held request stops the boot.
    const captions = [];
    await player.waitFor(async () => {
      const present = await player.script(
        "return [...document.querySelectorAll('.preloader__label')].map((label) => label.textContent)",
      );
      for (const caption of present) if (!captions.includes(caption)) captions.push(caption);
      return present.length === 1 && present[0] === BOOT_CAPTIONS.at(-1);
    }, "the boot to wait for the sign-in methods");
    // Polling may miss a caption that shows only for a moment, never reorder them.
    const order = captions.map((caption) => BOOT_CAPTIONS.indexOf(caption));
    assert.ok(
      order.every((index, at) => index >= 0 && (at === 0 || index > order[at - 1])),
      `captions in order: ${captions.join(" | ")}`,
    );
    assert.equal(await player.shows(".login-gate"), false, "no gate before the methods are known");
    await record("boot");
    service.resume();

    await player.screen(SCREEN.gate);
    await player.waitFor(
      () => player.script("return document.querySelector('.preloader') === null"),
      "the preloader to leave",
    );
    // The gate draws its form, the method select included, in the same frame as its root;
    // a gate without the select is a boot that failed (the gate then shows why) or a page
    // loaded anew, and the check says which.
    const gate = await player.script(
      `const select = document.querySelector(arguments[0]);
       const failure = document.querySelector(".login-gate__form .ops-error");
       return { failure: failure && failure.textContent,
                loads: performance.getEntriesByType("navigation").map((entry) => entry.type),
                methods: select && { value: select.value, shown: select.selectedOptions[0].textContent,
                                     options: [...select.options].map((option) => option.value) } };`,
      [SELECT.method],
    );
    assert.deepEqual(gate, {
      failure: null,
      loads: ["navigate"],
      methods: { value: "tarnwick", shown: "Тарнвик", options: ["tarnwick", "legacy"] },
    });
    assert.equal(await player.attribute(SELECT.remember, "aria-checked"), "false");
    assert.deepEqual((await journalSince()).map(endpoint), ["GET /auth/methods"]);
    // The status line has finished typing before the picture.
    await player.find(".login-gate__typed", { text: "контур кпп готов к проверке пропуска" });
    await record("gate");
  });

  step("2. a wrong password is refused; the right one with remember signs in", async () => {
    await player.keys(SELECT.login, DEMO.login);
    await player.keys(SELECT.password, "not-the-password");
    await player.click(SELECT.submit);
    await player.find(".login-gate__form .ops-error[role=alert]", { text: "Сбой протокола" });
    await player.find(SELECT.toast, { text: "Сбой авторизации" });
    const calls = await journalSince();
    assert.deepEqual(
      calls.map((entry) => ({ call: endpoint(entry), body: entry.body })),
      [
        { call: "GET /auth/methods", body: null },
        { call: "POST /auth/select-method", body: { methodName: "tarnwick" } },
        { call: "POST /auth/authorize", body: { login: "demo", password: "[redacted]", methodName: "tarnwick" } },
      ],
    );
    await record("gate-refused");

    const since = await lastSeq();
    await player.click(SELECT.remember);
    assert.equal(await player.attribute(SELECT.remember, "aria-checked"), "true");
    await player.typeOver(SELECT.password, DEMO.password);
    await player.click(SELECT.submit);
    await player.screen(SCREEN.registry);
    const signInCalls = (await journalSince(since)).map(endpoint);
    assert.deepEqual(signInCalls.slice(0, 3), [
      "POST /auth/select-method",
      "POST /auth/authorize",
      `GET /profiles/by-uuid/${DEMO.uuid}`,
    ]);
  });

  step("3. the registry shows both profiles with faces and a walking preview, which stands still without the focus", async () => {
    const names = await player.waitFor(async () => {
      const shown = await player.script(
        "return [...document.querySelectorAll('.profile-citizen .workspace-entry__name')].map((e) => e.textContent)",
      );
      return shown.length > 0 && shown;
    }, "the profile list");
    assert.deepEqual(names, [RANGER.display_name, COURIER.name]);
    assert.equal(await player.text(".workspace-list-head__count"), "2 записи");

    // Each face avatar is the face of that profile's skin, scaled without blending, and
    // the preview walks in the highlighted profile's skin.
    await assertListFaces([RANGER, COURIER]);
    await assertPreviewOnScreen(RANGER);

    await player.click(".profile-citizen", { text: COURIER.name });
    await player.waitFor(
      () =>
        player.script(
          `const pressed = [...document.querySelectorAll(".profile-citizen")].map((e) => e.getAttribute("aria-pressed"));
           return pressed.join() === "false,true";`,
        ),
      "the second profile to be picked",
    );
    await assertPreviewOnScreen(COURIER);
    await assertPreviewPausesWithoutFocus();
    // The picture once the protocol lines have finished typing.
    await player.waitFor(
      () => player.script(`return document.body.textContent.includes("маршрут открыт")`),
      "the protocol lines to be typed",
    );
    await record("registry");
    await player.click(SELECT.continueToSectors);
    await player.screen(SCREEN.sectors);
    await assertFaceOnScreen("canvas.profile-menu__avatar", COURIER, TITLE_BAR_AVATAR_RADIUS);
  });

  step("4. the sector list shows the routes and a preview; the cockpit its facts", async () => {
    const routes = await player.script(
      "return [...document.querySelectorAll('.server-route .workspace-entry__name')].map((e) => e.textContent)",
    );
    assert.deepEqual(routes, WORLD.sectors.map((sector) => sector.title ?? sector.name));
    assert.equal(await player.text(".workspace-list-head__count"), `${WORLD.sectors.length} шт.`);
    // Route thumbnails of the sectors that have a card picture, and the preview picture.
    await player.waitFor(
      () =>
        player.script(
          `const images = [...document.querySelectorAll(".server-route img")];
           return images.length === 3 && images.every((image) => image.complete && image.naturalWidth > 0);`,
        ),
      "the route pictures",
    );
    await player.click(".server-route", { text: "Пепел" });
    await player.find(".server-preview .sector-title", { text: "Пепел" });
    await player.click(".server-route", { text: BOREALIS.title });
    await player.find(".server-preview .sector-title", { text: BOREALIS.title });
    const picture = await player.waitFor(
      () =>
        player.script(
          `const image = document.querySelector(".server-preview .sector-picture");
           return image && image.complete && image.naturalWidth > 0 && image.getAttribute("src");`,
        ),
      "the preview picture",
    );
    assert.equal(picture, `${service.baseUrl}/assets/${BOREALIS.properties.page_image}`);
    await record("sector-list");

    const since = await lastSeq();
    await player.click(SELECT.openCockpit);
    await player.screen(SCREEN.cockpit);
    assert.deepEqual((await journalSince(since)).map(endpoint), [`GET /servers/by-uuid/${BOREALIS.uuid}`]);
    assert.equal(await player.text(".sector-cockpit .sector-title"), BOREALIS.title);
    assert.equal(await player.text(".sector-cockpit .sector-description"), BOREALIS.info);
    const facts = await player.script(
      `return [...document.querySelectorAll(".sector-cockpit .sector-facts__line")]
         .map((line) => [line.querySelector("dt").textContent, line.querySelector("dd").textContent]);`,
    );
    assert.deepEqual(facts, [
      ["Версия", BOREALIS.minecraftVersion],
      ["Тип", BOREALIS.fullinfo.type],
      ["Мир", BOREALIS.fullinfo.world_size],
      ["Nether", BOREALIS.fullinfo.nether_size],
      ["END", BOREALIS.fullinfo.end_size],
    ]);
    assert.ok(await player.shows(SELECT.back), "more than one sector: the way back shows");
    await record("cockpit");
  });

  step("5. the control panel keeps memory, a flag and debugging at the service", async () => {
    await player.click(SELECT.controlPanel);
    await player.screen(SCREEN.settings);
    assert.equal(await player.script("return document.querySelector(arguments[0]).value", [SELECT.slider]), "0");
    assert.equal(await player.text(SELECT.memoryMeta), "Авто");
    await player.keys(SELECT.slider, KEY.ARROW_RIGHT + KEY.ARROW_RIGHT);
    await player.find(SELECT.memoryMeta, { text: "2 ГБ" });
    assert.equal(await player.attribute(SELECT.fullscreenSwitch, "aria-checked"), "false");
    await player.click(SELECT.fullscreenSwitch);
    await player.waitFor(
      async () => (await player.attribute(SELECT.fullscreenSwitch, "aria-checked")) === "true",
      "the flag to switch on",
    );

    const beforeDebug = await lastSeq();
    await player.click(SELECT.debugSwitch);
    // Saved at once, without "Сохранить".
    const [debugSave] = await requestsTo("POST", "/runtime/settings", { since: beforeDebug });
    assert.deepEqual(debugSave.body, { debugEnabled: true });
    assert.equal(await player.attribute(SELECT.debugSwitch, "aria-checked"), "true");
    await record("control-panel");

    const beforeSave = await lastSeq();
    await player.click(SELECT.save, { text: "Сохранить" });
    await player.screen(SCREEN.cockpit);
    const [saved] = await requestsTo("POST", `/servers/settings/by-uuid/${BOREALIS.uuid}`, { since: beforeSave });
    assert.equal(saved.body.reservedMemoryMb, 2048);
    assert.deepEqual(
      saved.body.flags.map((flag) => [flag.name, flag.enabled]),
      [["AUTO_ENTER", true], ["FULLSCREEN", true], ["USE_G1_GC", false]],
    );
    assert.deepEqual(saved.body.enabledFlags, ["AUTO_ENTER", "FULLSCREEN"]);

    // Opened again, the panel shows what the service now holds.
    const beforeReopen = await lastSeq();
    await player.click(SELECT.controlPanel);
    await player.screen(SCREEN.settings);
    const reloaded = (await journalSince(beforeReopen)).map(endpoint);
    assert.ok(reloaded.includes(`GET /servers/settings/by-uuid/${BOREALIS.uuid}`), reloaded.join());
    assert.ok(reloaded.includes("GET /runtime/settings"), reloaded.join());
    assert.equal(await player.script("return document.querySelector(arguments[0]).value", [SELECT.slider]), "2");
    assert.equal(await player.text(SELECT.memoryMeta), "2 ГБ");
    assert.equal(await player.attribute(SELECT.fullscreenSwitch, "aria-checked"), "true");
    assert.equal(await player.attribute(SELECT.debugSwitch, "aria-checked"), "true");
    await player.click(SELECT.back);
    await player.screen(SCREEN.cockpit);
  });

  step("6. a module that needs another switches both on, and both are saved", async () => {
    await player.click(SELECT.modules);
    await player.screen(SCREEN.modules);
    await player.click(".modules__category", { text: "Интерфейс" });
    await player.find(".module-box__needs", { text: "Требует: Waypoints" });
    assert.equal(await player.attribute(SELECT.moduleSwitch("MiniMap"), "aria-checked"), "false");
    assert.equal(await player.attribute(SELECT.moduleSwitch("Waypoints"), "aria-checked"), "false");
    await player.click(SELECT.moduleSwitch("MiniMap"));
    await player.waitFor(
      async () =>
        (await player.attribute(SELECT.moduleSwitch("MiniMap"), "aria-checked")) === "true" &&
        (await player.attribute(SELECT.moduleSwitch("Waypoints"), "aria-checked")) === "true",
      "both modules to be on",
    );
    await record("modules");

    const beforeSave = await lastSeq();
    await player.click(SELECT.save, { text: "Сохранить" });
    await player.screen(SCREEN.cockpit);
    const [saved] = await requestsTo("POST", `/servers/settings/by-uuid/${BOREALIS.uuid}`, { since: beforeSave });
    assert.deepEqual([...saved.body.enabledOptionals].sort(), ["MiniMap", "OptiFine", "Waypoints"]);
    // The earlier save is kept alongside.
    assert.equal(saved.body.reservedMemoryMb, 2048);
  });

  step("7. a launch shows rising progress, then the journal; copy and stop", async () => {
    const beforeLaunch = await lastSeq();
    await player.click(SELECT.play);
    await player.screen(SCREEN.progress);
    const [launch] = await requestsTo("POST", "/runtime/launch", { since: beforeLaunch });
    assert.deepEqual(launch.body, {
      serverUuid: BOREALIS.uuid,
      playerProfileId: COURIER.id,
      playerProfileName: COURIER.name,
    });

    // Follow the gauge through the download until the journal takes over.
    const downloading = [];
    let photographed = false;
    const deadline = Date.now() + PATIENCE_MS * 2;
    for (;;) {
      assert.ok(Date.now() < deadline, "the launch reached the journal");
      const view = await player.script(
        `const caption = document.querySelector(".window-frame__caption").textContent;
         const gauge = document.querySelector(arguments[0]);
         const numbers = [...document.querySelectorAll(".launch-progress__numbers span")].map((e) => e.textContent);
         const headline = document.querySelector(".launch-progress__headline");
         return { caption, value: gauge && Number(gauge.getAttribute("aria-valuenow")), numbers,
                  headline: headline && headline.textContent };`,
        [SELECT.gauge],
      );
      if (view.caption === SCREEN.journal.caption) break;
      assert.equal(view.caption, SCREEN.progress.caption);
      if (view.headline === "Поставка пакетов" && view.numbers.length === 2) {
        const bytes = /^(\d+\.\d) MB \/ 50\.0 MB$/.exec(view.numbers[0]);
        const line = /^(\d+\.\d)% · (\d+\.\d) Mbit\/s$/.exec(view.numbers[1]);
        if (bytes && Number(bytes[1]) > 0) {
          assert.ok(line, view.numbers[1]);
          assert.ok(Number(line[2]) > 0, `speed in ${view.numbers[1]}`);
          // The gauge rounds the share that the line shows to one decimal.
          assert.ok(Math.abs(view.value - Number(line[1])) <= 0.55, `gauge ${view.value} for ${view.numbers[1]}`);
          downloading.push(view.value);
          // Once the rise is on record, a picture and an audit while still under way.
          if (!photographed && new Set(downloading).size >= 2 && view.value < 100) {
            await record("progress");
            photographed = true;
          }
        }
      }
    }
    assert.ok(photographed, "the download was seen under way");
    const distinct = [...new Set(downloading)];
    assert.ok(distinct.length >= 2, `the gauge rose: ${downloading.join(" ")}`);
    assert.deepEqual(distinct, [...distinct].sort((a, b) => a - b), "the gauge never fell");

    await player.screen(SCREEN.journal);
    await player.find(SELECT.journalLog, { text: "[INFO] Процесс сектора запущен" });
    const shownLines = async () =>
      (await player.script("return document.querySelector(arguments[0]).textContent", [SELECT.journalLog])).split("\n");
    const shown = await shownLines();
    assert.ok(!shown.some((line) => line.includes("\u001b") || line.startsWith("Download stage:")), shown.join("\n"));
    await player.find(".launch-journal__pills", { text: "Активен" });
    await player.find(".launch-journal__pills", { text: `tarnwick-devservice · ${BOREALIS.title}` });
    await player.screenshot("journal");

    // Once the first line has scrolled out of the journal's window, copy.
    const beforeCopy = await player.waitFor(async () => {
      const lines = await shownLines();
      return lines.length === JOURNAL_WINDOW && lines[0] !== FIRST_JOURNAL_LINES[0] && lines;
    }, "more lines than the journal shows");
    await player.click(SELECT.journalButtons, { text: "Копировать" });
    const copied = await player.waitFor(() => {
      try {
        const text = clipboardText();
        return text.startsWith(FIRST_JOURNAL_LINES[0]) && text;
      } catch {
        return false; // nobody owns the clipboard yet
      }
    }, "the journal on the clipboard");
    // Every line of the journal from its start, the rewritten ones included, not only the
    // ones on screen.
    const lines = copied.split("\n");
    assert.ok(lines.length > JOURNAL_WINDOW, `${lines.length} lines copied`);
    assert.deepEqual(lines.slice(0, FIRST_JOURNAL_LINES.length), FIRST_JOURNAL_LINES);
    assert.ok(copied.includes(beforeCopy.join("\n")), "the copy holds the lines shown before it");

    const beforeStop = await lastSeq();
    await player.click(SELECT.journalButtons, { text: "Стоп" });
    await requestsTo("POST", "/runtime/launch/terminate", { since: beforeStop });
    await player.find(SELECT.journalLog, { text: "[WARN] Запрошена остановка протокола" });
    await player.find(".launch-journal__pills", { text: "Ожидание" });
    assert.equal(
      await player.script("return document.querySelector('.launch-journal__buttons .launch-stop').disabled"),
      true,
    );
    await audit("journal");
  });

  step("a broken sector's launch fails with the service's text in red and a notice", async () => {
    await player.click(SELECT.back);
    await player.screen(SCREEN.cockpit);
    await player.click(SELECT.back);
    await player.screen(SCREEN.sectors);
    await player.click(".server-route", { text: FRONTIER.title });
    await player.find(".server-preview .sector-title", { text: FRONTIER.title });
    await player.click(SELECT.openCockpit);
    await player.screen(SCREEN.cockpit);
    assert.equal(await player.text(".sector-cockpit .sector-title"), FRONTIER.title);

    const beforeLaunch = await lastSeq();
    await player.click(SELECT.play);
    await player.screen(SCREEN.progress);
    const [launch] = await requestsTo("POST", "/runtime/launch", { since: beforeLaunch });
    assert.equal(launch.body.serverUuid, FRONTIER.uuid);
    await player.find(".launch-progress__error", { text: FRONTIER.brokenReason });
    await player.find(SELECT.toast, { text: FRONTIER.brokenReason });
    const shown = await player.script(
      `const error = document.querySelector(".launch-progress__error");
       return { text: error.textContent, colour: getComputedStyle(error).color,
                headline: document.querySelector(".launch-progress__headline").textContent };`,
    );
    assert.equal(shown.text, FRONTIER.brokenReason);
    assert.equal(shown.headline, "Сбой протокола");
    const [red, green, blue] = shown.colour.match(/\d+/g).map(Number);
    assert.ok(red > 150 && red > green + 60 && red > blue + 60, `red text: ${shown.colour}`);
    await record("launch-failed");
    await player.click(SELECT.back);
    await player.screen(SCREEN.cockpit);
  });

  step("8. the profile menu changes the profile, then signs out", async () => {
    await player.click(SELECT.profileButton);
    await player.find(SELECT.menuItem, { text: "Сменить профиль" });
    await record("profile-menu");
    await player.click(SELECT.menuItem, { text: "Сменить профиль" });
    await player.screen(SCREEN.registry);
    await record("registry-again");
    const beforeExit = await lastSeq();
    await openProfileMenuItem("Выйти");
    await player.screen(SCREEN.gate);
    await requestsTo("POST", "/auth/user-exit", { since: beforeExit });
    await record("gate-after-exit");
  });

  step("9. signed in again with remember on, the close button sends only the shutdown", async () => {
    // The form keeps what was typed, remember included.
    assert.equal(await player.attribute(SELECT.remember, "aria-checked"), "true");
    const form = await player.script(
      "return [document.querySelector(arguments[0]).value, document.querySelector(arguments[1]).value]",
      [SELECT.login, SELECT.password],
    );
    assert.deepEqual(form, [DEMO.login, DEMO.password]);
    await player.click(SELECT.submit);
    // The last profile is remembered: straight to the sectors.
    await player.screen(SCREEN.sectors);
    assert.equal(await player.text(".profile-menu__name"), COURIER.name);

    await policyKept("sectors, before closing");
    const linesBefore = service.requestLines().length;
    const pressed = await player.find(SELECT.close);
    // The window may be gone before the driver answers the click.
    await session
      .command("POST", `/element/${Player.elementId(pressed)}/click`, {})
      .catch(() => {});
    assert.equal(await session.exited(PATIENCE_MS), 0);
    const ended = await service.ended();
    assert.deepEqual(ended, { code: 0, signal: null });
    const seen = service.requestLines().slice(linesBefore).filter((line) => !line.includes("/api/assets/"));
    assert.deepEqual(seen, ["POST /api/runtime/shutdown 200"]);
    await session.stop();
    endSession();
  });

  step("10. the next start with the same data signs in by itself", async () => {
    service = await DevService.start({ stateDir, timeScale: TIME_SCALE });
    services.push(service);
    session = await LauncherSession.start({ env: launcherEnv(service, home) });
    player = new Player(session, { screenshots: SCREENSHOTS });
    await player.script(POLICY_VIOLATIONS);
    await player.screen(SCREEN.sectors);
    assert.equal(await player.text(".profile-menu__name"), COURIER.name);
    const calls = (await journalSince()).map((entry) => ({ call: endpoint(entry), body: entry.body }));
    assert.deepEqual(calls.slice(0, 5), [
      { call: "GET /auth/methods", body: null },
      { call: "POST /auth/select-method", body: { methodName: "tarnwick" } },
      { call: "POST /auth/try-authorize", body: { refreshToken: null } },
      { call: `GET /profiles/by-uuid/${DEMO.uuid}`, body: null },
      { call: "GET /servers", body: null },
    ]);
    assert.ok(!calls.some((entry) => entry.call === "POST /auth/authorize"), "no password was needed");
    await record("signed-in-again");

    // The collector above sees what the policy refuses: an inline script added now does
    // not run and is reported.
    const ran = await session.command("POST", "/execute/async", {
      script: `const done = arguments[0];
        window.__injectedRan = false;
        const script = document.createElement("script");
        script.textContent = "window.__injectedRan = true";
        document.head.append(script);
        script.remove();
        setTimeout(() => done(window.__injectedRan), 300);`,
      args: [],
    });
    assert.equal(ran, false, "the inline script did not run");
    const seen = await player.script(POLICY_VIOLATIONS);
    assert.ok(
      seen.some((violation) => String(violation.directive).startsWith("script-src")),
      `the refusal was reported: ${JSON.stringify(seen)}`,
    );
    await player.script("window.__policyViolations.length = 0");
  });

  step("11. the password is nowhere in the clear: output, stored record, files on disk", async () => {
    const secret = DEMO.password;
    const record = await player.script("return localStorage.getItem(arguments[0])", ["launcher.vantr.password"]);
    assert.ok(record, "a remembered password is stored as a record");
    const encodings = [
      secret,
      Buffer.from(secret).toString("base64"),
      Buffer.from(secret).toString("base64url"),
      Buffer.from(secret).toString("hex"),
    ];
    for (const encoded of encodings) assert.ok(!record.includes(encoded), `the record holds ${encoded}`);

    await session.stop();
    endSession();
    await service.stop();
    const texts = [
      ...launcherOutputs.flatMap(({ stdout, stderr }, index) => [
        [`launcher ${index + 1} stdout`, stdout],
        [`launcher ${index + 1} stderr`, stderr],
      ]),
      ...services.flatMap((started, index) => [
        [`service ${index + 1} stdout`, started.stdout],
        [`service ${index + 1} stderr`, started.lines.join("\n")],
      ]),
    ];
    assert.ok(services[0].lines.some((line) => line.startsWith("POST /api/auth/authorize")),
      "the service's log covers the sign-ins");
    for (const [where, text] of texts) assert.ok(!text.includes(secret), `the password is in the ${where}`);

    // Local storage keeps text as UTF-16 on disk; the service's state is its own.
    const needles = [Buffer.from(secret, "utf8"), Buffer.from(secret, "utf16le")];
    const files = [dataHome, stateDir].flatMap((dir) =>
      readdirSync(dir, { recursive: true, withFileTypes: true })
        .filter((entry) => entry.isFile())
        .map((entry) => path.join(entry.parentPath, entry.name)),
    );
    assert.ok(files.some((file) => file.includes("localstorage")), `local storage is on disk: ${files}`);
    for (const file of files) {
      const bytes = readFileSync(file);
      assert.ok(!needles.some((needle) => bytes.includes(needle)), `the password is in ${file}`);
    }
  });

  step("12. HD skins show their faces in the registry and the title bar, and walk", async () => {
    const hdHome = path.join(home, "hd");
    mkdirSync(path.join(hdHome, "cache"), { recursive: true });
    service = await DevService.start({ stateDir: path.join(hdHome, "service-state"), timeScale: TIME_SCALE });
    services.push(service);
    session = await LauncherSession.start({ env: launcherEnv(service, hdHome) });
    player = new Player(session, { screenshots: SCREENSHOTS });
    await player.script(POLICY_VIOLATIONS);
    await signIn(player, ARTISAN);
    await player.screen(SCREEN.registry);
    const [smith, archer] = ARTISAN.profiles;
    await assertListFaces([smith, archer]);
    await assertPreviewOnScreen(smith);
    await player.click(".profile-citizen", { text: archer.name });
    await assertPreviewOnScreen(archer);
    await player.screenshot("registry-hd");
    await policyKept("registry-hd");
    await player.click(SELECT.continueToSectors);
    await player.screen(SCREEN.sectors);
    assert.equal(await player.text(".profile-menu__name"), archer.name);
    await assertFaceOnScreen("canvas.profile-menu__avatar", archer, TITLE_BAR_AVATAR_RADIUS);
    await player.screenshot("sector-list-hd");
    await policyKept("sector-list-hd");
  });
});
