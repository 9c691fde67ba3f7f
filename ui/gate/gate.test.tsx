// The login gate: method selector, fields, remember switch, states and link clicks.
import { fireEvent, render, screen } from "@testing-library/react";
import { describe, expect, test } from "vitest";

import { restingGateProps } from "../tests/login-gate-props";
import { installScriptedChannel } from "../tests/scripted-channel";
import { LoginGate, type LoginGateProps } from "./LoginGate";
import { methodText, visibleMethods } from "./methods";

// Renders the gate at rest with `props` on top; the callbacks are mocks to inspect.
function gate(props: Partial<LoginGateProps> = {}) {
  const all = { ...restingGateProps(), ...props };
  render(<LoginGate {...all} />);
  return all;
}

describe("visible methods", () => {
  test.each<[unknown, string[]]>([
    [null, []],
    [{ name: "a" }, []],
    [[{ name: "a", visible: false }, { name: "b" }, { name: "c", visible: true }], ["b", "c"]],
    [[{ name: "a", displayName: "" }, { name: "b", displayName: "Бэ" }], ["a", "Бэ"]],
  ])("%j shows %j", (methods, texts) => {
    expect(visibleMethods(methods).map(methodText)).toEqual(texts);
  });
});

describe("LoginGate", () => {
  test.each([
    ["no method", [], false],
    ["one visible method", [{ name: "a" }, { name: "b", visible: false }], false],
    ["two visible methods", [{ name: "a" }, { name: "b", displayName: "Бэ" }], true],
  ])("%s: selector shown %s", (_name, methods, shown) => {
    const handlers = gate({ methods, methodName: "a" });
    const select = screen.queryByRole("combobox", { name: "Метод авторизации" });
    expect(select !== null).toBe(shown);
    if (select) {
      expect(Array.from(select.querySelectorAll("option")).map((o) => o.textContent)).toEqual(["a", "Бэ"]);
      fireEvent.change(select, { target: { value: "b" } });
      expect(handlers.onMethodChange).toHaveBeenCalledWith("b");
    }
  });

  test("clicking the caption toggles the remember switch", () => {
    const handlers = gate({ remember: false });
    fireEvent.click(screen.getByText("Запомнить"));
    expect(handlers.onRememberChange).toHaveBeenCalledWith(true);
  });

  test("fields report every change and the form submits as it is", () => {
    const handlers = gate();
    fireEvent.change(screen.getByLabelText("Логин"), { target: { value: "u" } });
    fireEvent.change(screen.getByLabelText("Пароль"), { target: { value: "p" } });
    expect(handlers.onLoginChange).toHaveBeenCalledWith("u");
    expect(handlers.onPasswordChange).toHaveBeenCalledWith("p");
    fireEvent.click(screen.getByRole("button", { name: "Войти. Проверить пропуск" }));
    expect(handlers.onSubmit).toHaveBeenCalledOnce();
  });

  test("while checking the button is disabled and the head shows the tag", () => {
    gate({ loading: true });
    expect(screen.getByRole("button", { name: "Войти. Проверка пропуска" })).toBeDisabled();
    expect(screen.getByText("Проверка")).toBeInTheDocument();
  });

  test("an error shows inline and in the authorization notice", () => {
    gate({ error: "Сбой протокола" });
    const alerts = screen.getAllByRole("alert");
    expect(alerts.map((alert) => alert.textContent)).toEqual(["Сбой протокола", "Сбой авторизацииСбой протокола"]);
  });

  test.each([
    ["Discord", { ctrlKey: true }, 0],
    ["Сайт", { button: 1 }, 0],
    ["Восстановить доступ", { shiftKey: true }, 0],
    ["Сайт", {}, 1],
  ])("a click on %s with %j reaches the opener %i times", (name, modifiers, count) => {
    const calls = installScriptedChannel({});
    gate();
    const link = screen.getByRole("link", { name });
    expect(link).toHaveAttribute("target", "_blank");
    expect(link).toHaveAttribute("rel", "noopener noreferrer");
    fireEvent.click(link, modifiers);
    expect(calls.filter((call) => call.cmd === "plugin:opener|open_url")).toHaveLength(count);
  });
});
