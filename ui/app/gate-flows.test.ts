// Boot, automatic and manual sign-in, the post-sign-in choice and logout against a scripted page channel.
import { beforeEach, describe, expect, test, vi } from "vitest";

import { commands } from "../ipc/commands";
import type { ProfileEntry } from "../model/records";
import { initialRootState, returnToLogin, type RootState } from "../model/root-state";
import type { RememberState } from "../storage/remember-state";
import { fail, installScriptedChannel, ok, type RecordedCall, type Script } from "../tests/scripted-channel";
import type { FlowDeps } from "./flow-deps";
import {
  bootTerminal,
  logout,
  persistRememberState,
  pickEffectiveMethod,
  submitSignIn,
} from "./gate-flows";
import { createRootPort } from "./root-port";

const METHODS = [
  { name: "std", displayName: "Стандарт", visible: false },
  { name: "alt", displayName: "Другой", visible: true },
];
const profile = (id: string): ProfileEntry => ({ id, title: `P${id}`, raw: { id } });
const NONE: RememberState = { remember: false, login: "", password: "", methodName: "" };
const STORED: RememberState = { remember: true, login: "Gravik", password: "pw", methodName: "" };

type Harness = {
  deps: FlowDeps;
  calls: RecordedCall[];
  screens: string[];
  captions: string[];
  saved: RememberState[];
  cleared: number;
  lastWritten: string[];
  state: () => RootState;
};

function harness(options: {
  script?: Script;
  remembered?: RememberState;
  profiles?: ProfileEntry[] | Error | Array<ProfileEntry[] | Error>;
  lastProfileId?: string;
  initial?: Partial<RootState>;
}): Harness {
  const calls = installScriptedChannel(options.script ?? {});
  const screens: string[] = [];
  const captions: string[] = [];
  const port = createRootPort(
    (state) => {
      if (screens[screens.length - 1] !== state.screen) screens.push(state.screen);
      if (captions[captions.length - 1] !== state.bootMessage) captions.push(state.bootMessage);
    },
    { ...initialRootState, ...options.initial },
  );
  screens.push(port.get().screen);
  captions.push(port.get().bootMessage);
  const h: Harness = {
    calls,
    screens,
    captions,
    saved: [],
    cleared: 0,
    lastWritten: [],
    state: () => port.get(),
    deps: undefined as unknown as FlowDeps,
  };
  const answers = Array.isArray(options.profiles) && options.profiles.some((x) => Array.isArray(x) || x instanceof Error)
    ? (options.profiles as Array<ProfileEntry[] | Error>)
    : [(options.profiles ?? []) as ProfileEntry[] | Error];
  let profileCalls = 0;
  h.deps = {
    port,
    api: commands,
    guards: { autoContinuedProfileId: "p-old" },
    remember: {
      remembers: () => (options.remembered ?? NONE).remember,
      load: async () => ({ ...(options.remembered ?? NONE) }),
      save: async (state) => {
        h.saved.push(state);
      },
      clear: async () => {
        h.cleared += 1;
      },
    },
    lastProfile: {
      read: () => ({ profileId: options.lastProfileId ?? "" }),
      write: (id) => h.lastWritten.push(id),
    },
    loadProfiles: vi.fn(async (_api, authorization) => {
      const answer = answers[Math.min(profileCalls++, answers.length - 1)];
      if (answer instanceof Error) throw answer;
      expect(authorization).toEqual({ token: "T" });
      return answer;
    }),
    loadSectors: vi.fn(async (p) => p.openScreen("serverSelect")),
  };
  return h;
}

const names = (calls: RecordedCall[]) => calls.map((call) => call.cmd);

beforeEach(() => {
  delete (window as unknown as { __VANTR_INTERNALS__?: unknown }).__VANTR_INTERNALS__;
});

describe("pickEffectiveMethod", () => {
  test.each<[string, unknown[], string]>([
    ["kept", METHODS, "kept"],
    ["", METHODS, "std"],
    ["", [], ""],
    ["", [{ displayName: "no name" }], ""],
    ["", ["not a record"], ""],
    ["", [{ name: 5 }], "5"],
  ])("remembered %j with %j gives %j", (remembered, methods, expected) => {
    expect(pickEffectiveMethod(remembered, methods)).toBe(expected);
  });
});

describe("boot sequence", () => {
  test("without remembered credentials it shows three captions and ends on the gate with the first method", async () => {
    const h = harness({ script: { login_get_methods: ok(METHODS) } });
    await bootTerminal(h.deps);
    expect(names(h.calls)).toEqual(["login_set_remember", "login_init", "login_get_methods"]);
    expect(h.calls[0].args).toEqual({ payload: { remember: false } });
    expect(h.captions).toEqual([
      "Инициализация терминала…",
      "Синхронизация с runtime API…",
      "Загрузка протоколов авторизации…",
    ]);
    expect(h.screens).toEqual(["boot", "login"]);
    expect(h.state()).toMatchObject({ methodName: "std", methods: METHODS, error: "", rememberHydrated: true });
  });

  test("the three calls leave with the stored flag before the remembered credentials are read", async () => {
    const h = harness({ script: { login_get_methods: ok(METHODS) }, remembered: STORED });
    let settle!: (state: RememberState) => void;
    h.deps.remember.load = () => new Promise((resolve) => (settle = resolve));
    const boot = bootTerminal(h.deps);
    await vi.waitFor(() => expect(names(h.calls)).toEqual(["login_set_remember", "login_init", "login_get_methods"]));
    expect(h.calls[0].args).toEqual({ payload: { remember: true } });
    expect(h.state()).toMatchObject({ remember: true, login: "", rememberHydrated: false });
    settle({ ...STORED, remember: true });
    await boot;
    expect(h.state()).toMatchObject({ login: "Gravik", password: "pw", rememberHydrated: true });
  });

  test("a remembered method is kept even when the list does not hold it", async () => {
    const h = harness({
      script: { login_get_methods: ok(METHODS), login_try_authorize: fail("no session") },
      remembered: { remember: true, login: "L", password: "", methodName: "legacy" },
    });
    await bootTerminal(h.deps);
    expect(h.state()).toMatchObject({ methodName: "legacy", login: "L", password: "", remember: true, screen: "login" });
  });

  test("a method answer that is not a list counts as empty and selects nothing", async () => {
    const h = harness({ script: { login_get_methods: ok({ methods: METHODS }) } });
    await bootTerminal(h.deps);
    expect(h.state()).toMatchObject({ methods: [], methodName: "", screen: "login" });
  });

  test.each(["login_init", "login_get_methods"])("a failing %s ends on the gate with the failure text", async (failing) => {
    const h = harness({
      script: { login_get_methods: ok(METHODS), [failing]: fail("rest request failed: connection refused") },
      remembered: STORED,
    });
    await bootTerminal(h.deps);
    // The three boot calls leave together; nothing follows a failure.
    expect(names(h.calls)).toEqual(["login_set_remember", "login_init", "login_get_methods"]);
    expect(h.state().error).toBe("Сбой инициализации терминала: rest request failed: connection refused");
    expect(h.state()).toMatchObject({ screen: "login", methods: [] });
  });

  test("the three boot calls leave before any of them is answered, in order", async () => {
    const h = harness({ script: { login_get_methods: ok(METHODS) } });
    const sent: string[] = [];
    let answer!: () => void;
    const held = new Promise<void>((resolve) => (answer = resolve));
    const api = h.deps.api;
    const hold =
      <A extends unknown[], R>(name: string, call: (...args: A) => Promise<R>) =>
      async (...args: A) => {
        sent.push(name);
        await held;
        return call(...args);
      };
    h.deps.api = {
      ...api,
      setRemember: hold("login_set_remember", api.setRemember),
      loginInit: hold("login_init", api.loginInit),
      getMethods: hold("login_get_methods", api.getMethods),
    };
    const booted = bootTerminal(h.deps);
    // Every answer is held back: a boot that waited for one would never send the next.
    await vi.waitFor(() => expect(sent).toHaveLength(3));
    expect(sent).toEqual(["login_set_remember", "login_init", "login_get_methods"]);
    answer();
    await booted;
    expect(h.state()).toMatchObject({ screen: "login", methodName: "std", error: "" });
  });

  test("a failing remember flag does not stop the boot", async () => {
    const h = harness({ script: { login_set_remember: fail("remember_session mutex poisoned"), login_get_methods: ok(METHODS) } });
    await bootTerminal(h.deps);
    expect(h.state()).toMatchObject({ screen: "login", error: "" });
  });

  test("the service's own session signs in with the effective method and continues with the only profile", async () => {
    const h = harness({
      script: { login_get_methods: ok(METHODS), login_try_authorize: ok({ token: "T" }) },
      remembered: STORED,
      profiles: [profile("p1")],
    });
    await bootTerminal(h.deps);
    expect(names(h.calls)).toEqual([
      "login_set_remember",
      "login_init",
      "login_get_methods",
      "login_select_method",
      "login_try_authorize",
      "login_set_remember",
    ]);
    expect(h.calls[3].args).toEqual({ payload: { methodName: "std" } });
    expect(h.calls[4].args).toEqual({ payload: { refreshToken: null } });
    expect(h.calls[5].args).toEqual({ payload: { remember: true } });
    expect(h.saved).toEqual([{ remember: true, login: "Gravik", password: "pw", methodName: "std" }]);
    expect(h.captions.slice(-3)).toEqual(["Проверка сохраненного пропуска…", "Загрузка реестра граждан…", "Загрузка секторов…"]);
    expect(h.screens).toEqual(["boot", "serverSelect"]);
    expect(h.state().selectedProfileId).toBe("p1");
    expect(h.lastWritten).toEqual(["p1"]);
  });

  test("when the session attempt fails the remembered password signs in, without a second method selection", async () => {
    const h = harness({
      script: {
        login_get_methods: ok(METHODS),
        login_try_authorize: fail("rest request failed: 401"),
        login_authorize: ok({ token: "T" }),
      },
      remembered: STORED,
      profiles: [profile("a"), profile("b")],
    });
    await bootTerminal(h.deps);
    expect(names(h.calls).slice(3)).toEqual([
      "login_select_method",
      "login_try_authorize",
      "login_authorize",
      "login_set_remember",
    ]);
    expect(h.calls[5].args).toEqual({ payload: { login: "Gravik", password: "pw", methodName: "std" } });
    expect(h.screens).toEqual(["boot", "profiles"]);
    expect(h.state()).toMatchObject({ selectedProfileId: "", error: "" });
  });

  test("a failure after the session attempt (profile loading) also falls back to the password", async () => {
    const h = harness({
      script: { login_get_methods: ok(METHODS), login_try_authorize: ok({ token: "T" }), login_authorize: ok({ token: "T" }) },
      remembered: STORED,
      profiles: [new Error("profiles down"), [profile("p1")]],
    });
    await bootTerminal(h.deps);
    expect(names(h.calls)).toContain("login_authorize");
    expect(h.state().screen).toBe("serverSelect");
  });

  test.each([
    ["an empty remembered password", { ...STORED, password: "" }, ["login_select_method", "login_try_authorize"]],
    ["both attempts failing", STORED, ["login_select_method", "login_try_authorize", "login_authorize"]],
  ])("%s ends on the gate, prefilled, without an error", async (_name, remembered, tail) => {
    const h = harness({
      script: {
        login_get_methods: ok(METHODS),
        login_try_authorize: fail("rest request failed: 401"),
        login_authorize: fail("rest request failed: 403"),
      },
      remembered,
    });
    await bootTerminal(h.deps);
    expect(names(h.calls).slice(3)).toEqual(tail);
    expect(h.state()).toMatchObject({ screen: "login", error: "", login: "Gravik", password: remembered.password });
  });
});

describe("manual sign-in", () => {
  const form = { screen: "login" as const, login: "u", password: "p" };

  test.each([
    { remember: false, methodName: "", expected: ["login_authorize", "login_set_remember"], method: null, cleared: 2 },
    { remember: false, methodName: "alt", expected: ["login_select_method", "login_authorize", "login_set_remember"], method: "alt", cleared: 2 },
    { remember: true, methodName: "alt", expected: ["login_select_method", "login_authorize", "login_set_remember"], method: "alt", cleared: 0 },
  ])("remember=$remember method=$methodName", async ({ remember, methodName, expected, method, cleared }) => {
    const h = harness({
      script: { login_authorize: ok({ token: "T" }) },
      profiles: [profile("a"), profile("b")],
      initial: { ...form, remember, methodName },
    });
    const event = { preventDefault: vi.fn() };
    await submitSignIn(h.deps, event);
    expect(event.preventDefault).toHaveBeenCalled();
    expect(names(h.calls)).toEqual(expected);
    expect(h.calls.find((c) => c.cmd === "login_authorize")!.args).toEqual({ payload: { login: "u", password: "p", methodName: method } });
    expect(h.calls[h.calls.length - 1].args).toEqual({ payload: { remember } });
    expect(h.cleared).toBe(cleared);
    expect(h.saved).toEqual(remember ? [{ remember: true, login: "u", password: "p", methodName }] : []);
    expect(h.state()).toMatchObject({ screen: "profiles", loading: false, error: "" });
  });

  test.each([
    ["select method", { login_select_method: fail("x") }, undefined],
    ["authorize", { login_authorize: fail("rest response failed: 500") }, undefined],
    ["profile loading", { login_authorize: ok({ token: "T" }) }, new Error("boom")],
  ])("a failing %s shows only the fixed failure text", async (_name, script, profiles) => {
    const h = harness({ script, profiles, initial: { ...form, methodName: "alt", error: "old" } });
    const pending = submitSignIn(h.deps);
    // Loading is set and the old error cleared before the first command answers.
    expect(h.state()).toMatchObject({ loading: true, error: "" });
    await pending;
    expect(h.state()).toMatchObject({ error: "Сбой протокола", loading: false, screen: "login" });
  });
});

describe("after a sign-in", () => {
  test.each([
    { name: "the last profile among several", profiles: ["a", "b"], last: "b", screen: "serverSelect", selected: "b", written: ["b"] },
    { name: "the only profile", profiles: ["a"], last: "", screen: "serverSelect", selected: "a", written: ["a"] },
    { name: "an unknown last profile among several", profiles: ["a", "b"], last: "z", screen: "profiles", selected: "", written: [] },
    { name: "no profile at all", profiles: [], last: "a", screen: "profiles", selected: "", written: [] },
  ])("$name", async ({ profiles, last, screen, selected, written }) => {
    const h = harness({
      script: { login_authorize: ok({ token: "T" }) },
      profiles: profiles.map(profile),
      lastProfileId: last,
      initial: { screen: "login", login: "u", password: "p" },
    });
    await submitSignIn(h.deps);
    expect(h.state().screen).toBe(screen);
    expect(h.state().selectedProfileId).toBe(selected);
    expect(h.lastWritten).toEqual(written);
    expect(h.deps.loadSectors).toHaveBeenCalledTimes(written.length);
  });

  test("a failing remember flag after sign-in is ignored", async () => {
    const h = harness({
      script: { login_authorize: ok({ token: "T" }), login_set_remember: fail("poisoned") },
      profiles: [profile("a")],
      initial: { screen: "login" },
    });
    await submitSignIn(h.deps);
    expect(h.state()).toMatchObject({ screen: "serverSelect", error: "" });
  });
});

describe("return to login, logout and persistence", () => {
  const busy: Partial<RootState> = {
    screen: "serverDetails",
    profiles: [profile("a")],
    servers: [{ id: "s", title: "S", version: "", card_image: "", page_image: "", raw: {} }],
    selectedProfileId: "a",
    selectedServerId: "s",
    serverSettings: {},
    launchState: {},
    login: "kept",
    remember: true,
    methods: METHODS as never,
    error: "Сбой связи с сектором",
  };

  test("logout ignores a failing exit command and keeps the form and the error", async () => {
    const h = harness({ script: { login_user_exit: fail("rest request failed: x") }, initial: busy });
    await logout(h.deps);
    expect(names(h.calls)).toEqual(["login_user_exit"]);
    expect(h.state()).toMatchObject({
      screen: "login",
      profiles: [],
      servers: [],
      selectedProfileId: "",
      selectedServerId: "",
      selectedServer: null,
      serverSettings: null,
      launchState: null,
      login: "kept",
      remember: true,
      methods: METHODS,
      error: "Сбой связи с сектором",
    });
    expect(h.deps.guards.autoContinuedProfileId).toBe("");
  });

  test("returnToLogin sends nothing", () => {
    const h = harness({ initial: busy });
    returnToLogin(h.deps);
    expect(h.calls).toEqual([]);
    expect(h.state().screen).toBe("login");
  });

  test("persistence saves the four values and sends the flag, ignoring both failures", async () => {
    const h = harness({ script: { login_set_remember: fail("poisoned") } });
    h.deps.remember.save = vi.fn(() => Promise.reject(new Error("storage")));
    const form = { remember: true, login: "a", password: "b", methodName: "c" };
    await expect(persistRememberState(h.deps, form)).resolves.toBeUndefined();
    expect(h.deps.remember.save).toHaveBeenCalledWith(form);
    expect(h.calls).toEqual([{ cmd: "login_set_remember", args: { payload: { remember: true } } }]);
  });
});
