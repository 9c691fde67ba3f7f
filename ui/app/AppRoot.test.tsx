// The root component with a scripted page channel: boot guard, failure display, persistence.
import { act, fireEvent, render, screen, waitFor } from "@testing-library/react";
import { StrictMode } from "react";
import { beforeEach, describe, expect, test } from "vitest";

import { StorageKeys } from "../storage/local-store";
import { fail, installScriptedChannel, ok } from "../tests/scripted-channel";
import { createAppRootStore } from "./app-root-store";
import { AppRoot } from "./AppRoot";

const METHODS = [{ name: "std", displayName: "Стандарт", visible: true }];

beforeEach(() => localStorage.clear());

const caption = () => document.querySelector(".window-frame__caption")?.textContent;

describe("AppRoot", () => {
  test("boots once under StrictMode's doubled effects and ends on the gate", async () => {
    const calls = installScriptedChannel({ login_get_methods: ok(METHODS) });
    render(
      <StrictMode>
        <AppRoot />
      </StrictMode>,
    );
    await waitFor(() => expect(caption()).toBe("Пропускной терминал"));
    expect(calls.filter((call) => call.cmd === "login_init")).toHaveLength(1);
    expect(calls.filter((call) => call.cmd === "login_get_methods")).toHaveLength(1);
  });

  test("a store boots before anything is rendered; the root then draws its state and boots no more", async () => {
    const calls = installScriptedChannel({ login_get_methods: ok(METHODS) });
    const store = createAppRootStore();
    store.boot();
    store.boot();
    await waitFor(() => expect(calls.map((call) => call.cmd)).toContain("login_get_methods"));
    expect(document.querySelector(".window-frame")).toBeNull();
    expect(store.snapshot().methods).toEqual(METHODS);
    render(
      <StrictMode>
        <AppRoot store={store} />
      </StrictMode>,
    );
    await waitFor(() => expect(caption()).toBe("Пропускной терминал"));
    expect(calls.filter((call) => call.cmd === "login_init")).toHaveLength(1);
    expect(calls.filter((call) => call.cmd === "login_get_methods")).toHaveLength(1);
  });

  test("the gate comes with its method select in the same change of the page, never after it", async () => {
    const methods = [...METHODS, { name: "alt", displayName: "Запасной", visible: true }];
    installScriptedChannel({ login_get_methods: ok(methods) });
    // Every state of the page the window scenarios could read: one per batch of changes.
    const seen: { gate: boolean; select: boolean }[] = [];
    const watch = new MutationObserver(() =>
      seen.push({ gate: document.querySelector(".login-gate") !== null, select: document.querySelector("select#auth-method") !== null }),
    );
    watch.observe(document.body, { childList: true, subtree: true });
    try {
      render(<AppRoot />);
      await waitFor(() => expect(caption()).toBe("Пропускной терминал"));
      await screen.findByRole("combobox", { name: "Метод авторизации" });
    } finally {
      watch.disconnect();
    }
    const withGate = seen.filter((state) => state.gate);
    expect(withGate.length).toBeGreaterThan(0);
    expect(withGate.filter((state) => !state.select)).toEqual([]);
  });

  test("a failed boot shows the failure text on the gate, not in the error notice", async () => {
    installScriptedChannel({ login_init: fail("rest request failed: Couldn't connect to server") });
    render(<AppRoot />);
    const inline = await screen.findByText("Сбой инициализации терминала: rest request failed: Couldn't connect to server");
    expect(inline).toHaveAttribute("role", "alert");
    const labels = [...document.querySelectorAll(".terminal-toast__label")].map((label) => label.textContent);
    expect(labels).not.toContain("Сбой протокола");
  });

  test("after hydration each keystroke with remember on is persisted, and switching it off removes the login", async () => {
    localStorage.setItem(StorageKeys.remember, "true");
    localStorage.setItem(StorageKeys.login, "old");
    const calls = installScriptedChannel({ login_get_methods: ok(METHODS), login_try_authorize: fail("401") });
    render(<AppRoot />);
    await waitFor(() => expect(caption()).toBe("Пропускной терминал"));
    const field = await screen.findByLabelText("Логин", {}, { timeout: 5000 });
    expect(field).toHaveValue("old");
    fireEvent.change(field, { target: { value: "newer" } });
    await waitFor(() => expect(localStorage.getItem(StorageKeys.login)).toBe("newer"));
    expect(localStorage.getItem(StorageKeys.method)).toBe("std");
    await act(async () => {
      fireEvent.click(screen.getByRole("switch", { name: "Сохранить пропуск" }));
    });
    await waitFor(() => expect(localStorage.getItem(StorageKeys.login)).toBeNull());
    expect(localStorage.getItem(StorageKeys.remember)).toBe("false");
    const flags = calls.filter((call) => call.cmd === "login_set_remember").map((call) => call.args);
    expect(flags[flags.length - 1]).toEqual({ payload: { remember: false } });
  });

  test.each([
    ["the back button", () => fireEvent.click(screen.getByRole("button", { name: "Назад" }))],
    ["Escape", () => fireEvent.keyDown(window, { key: "Escape" })],
  ])("%s on the registry without a selection returns to the gate and forgets the profiles", async (_way, leave) => {
    const profiles = [{ id: "p1", title: "Ада" }, { id: "p2", title: "Зоя" }];
    installScriptedChannel({
      login_get_methods: ok(METHODS),
      login_authorize: ok({ userUuid: "u" }),
      login_get_profiles_by_uuid: ok(profiles),
    });
    render(<AppRoot />);
    fireEvent.change(await screen.findByLabelText("Логин", {}, { timeout: 5000 }), { target: { value: "ada" } });
    fireEvent.click(screen.getByRole("button", { name: /^Войти/ }));
    // Generous: the sign-in awaits the workspace chunk, which the test runner compiles first.
    await waitFor(() => expect(caption()).toBe("Личные дела"), { timeout: 10_000 });
    act(leave);
    await waitFor(() => expect(caption()).toBe("Пропускной терминал"));
    expect(screen.queryByText("Ада")).toBeNull();
  }, 30_000);
});
