// Command wrappers, the opener and the external links against a scripted page channel.
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { commands } from "./commands";
import { ExternalLinks, type LinkClick } from "./external-links";
import { invokeCommand } from "./invoke";
import { openUrl } from "./open-url";

type Invoke = (cmd: string, args: Record<string, unknown>) => Promise<unknown>;
const channelHolder = window as unknown as { __VANTR_INTERNALS__?: { invoke: Invoke } };
let invoke: ReturnType<typeof vi.fn<Invoke>>;

beforeEach(() => {
  invoke = vi.fn<Invoke>(() => Promise.resolve(null));
  channelHolder.__VANTR_INTERNALS__ = { invoke };
});
afterEach(() => {
  delete channelHolder.__VANTR_INTERNALS__;
  vi.restoreAllMocks();
});

describe("command wrappers", () => {
  test.each<[string, () => Promise<unknown>, string, Record<string, unknown>]>([
    ["init", () => commands.loginInit(), "login_init", {}],
    ["select method", () => commands.selectMethod("std"), "login_select_method", { payload: { methodName: "std" } }],
    ["try authorize", () => commands.tryAuthorize(), "login_try_authorize", { payload: { refreshToken: null } }],
    ["remember forced to boolean", () => commands.setRemember("yes"), "login_set_remember", { payload: { remember: true } }],
    ["authorize empty method", () => commands.authorize("u", "p", ""), "login_authorize", { payload: { login: "u", password: "p", methodName: null } }],
    ["authorize absent method", () => commands.authorize("u", "p"), "login_authorize", { payload: { login: "u", password: "p", methodName: null } }],
    ["authorize with method", () => commands.authorize("u", "p", "m"), "login_authorize", { payload: { login: "u", password: "p", methodName: "m" } }],
    ["numeric server uuid as text", () => commands.getServerByUuid(42), "login_get_server_by_uuid", { payload: { serverUuid: "42" } }],
    ["profiles by uuid as text", () => commands.getProfilesByUuid(7), "login_get_profiles_by_uuid", { payload: { userUuid: "7" } }],
    ["launch without profile", () => commands.launchMinecraft(5, "", null), "login_launch_minecraft", { payload: { serverUuid: "5", playerProfileId: null, playerProfileName: null } }],
    ["launch with profile", () => commands.launchMinecraft("s", 9, "Grav"), "login_launch_minecraft", { payload: { serverUuid: "s", playerProfileId: "9", playerProfileName: "Grav" } }],
    ["runtime settings absent", () => commands.saveRuntimeSettings(), "login_save_runtime_settings", { payload: {} }],
    ["save settings", () => commands.saveServerSettings(3, { a: 1 }), "login_save_server_settings", { payload: { serverUuid: "3", settings: { a: 1 } } }],
  ])("%s", async (_name, call, name, args) => {
    await call();
    expect(invoke).toHaveBeenCalledWith(name, args);
  });

  test("a rejection reaches the caller with the host's text, and without the page channel every call rejects", async () => {
    invoke.mockReturnValueOnce(Promise.reject("rest request failed: refused"));
    await expect(commands.fetchServers()).rejects.toBe("rest request failed: refused");
    delete channelHolder.__VANTR_INTERNALS__;
    await expect(invokeCommand("login_init")).rejects.toBeDefined();
  });

  test("openUrl sends the opener command without naming a program", async () => {
    await openUrl("https://a.example/");
    expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: "https://a.example/" });
  });
});

describe("ExternalLinks", () => {
  const click = (over: Partial<LinkClick> = {}): LinkClick => ({
    defaultPrevented: false,
    button: 0,
    metaKey: false,
    ctrlKey: false,
    shiftKey: false,
    altKey: false,
    preventDefault: vi.fn(),
    ...over,
  });

  test("addresses hang off the site base", () => {
    expect(ExternalLinks.REGISTER_URL).toBe(`${ExternalLinks.SITE_URL}/auth/register`);
    expect(ExternalLinks.FORGOT_PASSWORD_URL).toBe(`${ExternalLinks.SITE_URL}/auth/forgot-password`);
  });

  test.each([
    ["Ctrl held", { ctrlKey: true }],
    ["Meta held", { metaKey: true }],
    ["Shift held", { shiftKey: true }],
    ["Alt held", { altKey: true }],
    ["middle button", { button: 1 }],
    ["already cancelled", { defaultPrevented: true }],
  ])("%s: left to the browser", async (_name, over) => {
    const event = click(over);
    await ExternalLinks.openDiscord(event);
    expect(invoke).not.toHaveBeenCalled();
    expect(event.preventDefault).not.toHaveBeenCalled();
  });

  test("a plain click cancels navigation and calls the opener", async () => {
    const event = click();
    await ExternalLinks.openForgotPassword(event);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(invoke).toHaveBeenCalledWith("plugin:opener|open_url", { url: ExternalLinks.FORGOT_PASSWORD_URL });
  });

  test("a failing opener falls back to window.open without opener or referrer", async () => {
    invoke.mockReturnValueOnce(Promise.reject("Not allowed to open url x"));
    const open = vi.spyOn(window, "open").mockReturnValue(null);
    await ExternalLinks.openSite(click());
    expect(open).toHaveBeenCalledWith(ExternalLinks.SITE_URL, "_blank", "noopener,noreferrer");
  });
});
