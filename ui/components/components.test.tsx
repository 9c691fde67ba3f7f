// Design-system components: the states and names that screens rely on.
import { fireEvent, render, screen } from "@testing-library/react";
import { Globe } from "lucide-react";
import { describe, expect, test, vi } from "vitest";

import { ActionTile } from "./ActionTile";
import { Button } from "./Button";
import { PrimaryLaunchButton } from "./PrimaryLaunchButton";
import { StatusPill } from "./StatusPill";
import { Switch } from "./Switch";
import { TerminalPanel } from "./TerminalPanel";

describe("TerminalPanel", () => {
  test("draws no header and no separator without eyebrow, title and meta", () => {
    const { container } = render(<TerminalPanel>body</TerminalPanel>);
    expect(container.querySelector(".terminal-panel__header")).toBeNull();
    expect(container.querySelector(".terminal-panel")).toHaveTextContent("body");
  });

  test("draws the title as a level-2 heading when given", () => {
    render(<TerminalPanel eyebrow="ROUTE://SECTORS" title="Секторы" meta="3" />);
    expect(screen.getByRole("heading", { level: 2, name: "Секторы" })).toBeInTheDocument();
  });
});

describe("PrimaryLaunchButton", () => {
  test.each([
    { state: "ready", disabled: false, blocked: false, busy: false },
    { state: "ready", disabled: true, blocked: true, busy: false },
    { state: "loading", disabled: false, blocked: true, busy: true },
    { state: "disabled", disabled: false, blocked: true, busy: false },
    { state: "strange", disabled: false, blocked: false, busy: false },
  ])("state $state with disabled=$disabled", ({ state, disabled, blocked, busy }) => {
    const click = vi.fn();
    render(<PrimaryLaunchButton state={state} disabled={disabled} onClick={click} />);
    const button = screen.getByRole<HTMLButtonElement>("button", { name: "Играть. Войти в сектор" });
    expect(button.disabled).toBe(blocked);
    expect(button.getAttribute("aria-busy") === "true").toBe(busy);
    fireEvent.click(button);
    expect(click).toHaveBeenCalledTimes(blocked ? 0 : 1);
  });

  test("uses the label alone as its name without a caption, or the given name", () => {
    render(
      <>
        <PrimaryLaunchButton label="Войти" caption="" />
        <PrimaryLaunchButton label="Стоп" aria-label="Остановить запуск" />
      </>,
    );
    expect(screen.getByRole("button", { name: "Войти" })).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Остановить запуск" })).toBeInTheDocument();
  });
});

describe("ActionTile", () => {
  test("a disabled link cancels the click and does not call onClick", () => {
    const click = vi.fn();
    render(<ActionTile icon={Globe} label="Сайт" href="https://example.org" disabled onClick={click} />);
    const link = screen.getByRole("link", { name: "Сайт" });
    const event = new MouseEvent("click", { bubbles: true, cancelable: true });
    link.dispatchEvent(event);
    expect(event.defaultPrevented).toBe(true);
    expect(click).not.toHaveBeenCalled();
    expect(link).toHaveAttribute("aria-disabled", "true");
  });

  test("without href it is a button named by label and caption", () => {
    const click = vi.fn();
    render(<ActionTile label="Модули" caption="Опции" onClick={click} />);
    fireEvent.click(screen.getByRole("button", { name: "Модули. Опции" }));
    expect(click).toHaveBeenCalledOnce();
  });
});

describe("Switch", () => {
  test.each([true, false])("checked=%s reports its state and asks for the opposite", (checked) => {
    const change = vi.fn();
    render(<Switch checked={checked} onCheckedChange={change} aria-label="Флаг" />);
    const control = screen.getByRole("switch", { name: "Флаг" });
    expect(control).toHaveAttribute("aria-checked", String(checked));
    fireEvent.click(control);
    expect(change).toHaveBeenCalledWith(!checked);
  });
});

describe("Button and StatusPill", () => {
  test("Button with asChild lends its classes to the link and keeps the caller's class last", () => {
    render(
      <Button asChild variant="cyan" className="own">
        <a href="#x">Перейти</a>
      </Button>,
    );
    const link = screen.getByRole("link", { name: "Перейти" });
    expect(link.className).toBe("button button--cyan button--size-default hover-pop own");
  });

  test.each([
    ["an icon without a size", <Globe key="g" aria-hidden="true" />, "16"],
    ["an icon with its own size", <Globe key="g" size={20} aria-hidden="true" />, "20"],
  ])("Button draws %s at %s px", (_case, icon, px) => {
    const { container } = render(<Button>{icon}Сайт</Button>);
    const svg = container.querySelector("svg")!;
    expect([svg.getAttribute("width"), svg.getAttribute("height")]).toEqual([px, px]);
  });

  test("an icon outside a Button keeps the icon set's size", () => {
    const { container } = render(<Globe aria-hidden="true" />);
    expect(container.querySelector("svg")!.getAttribute("width")).toBe("24");
  });

  test.each([
    ["success", "status-pill--success"],
    ["other", "status-pill--neutral"],
    [undefined, "status-pill--neutral"],
  ])("tone %s", (tone, cls) => {
    const { container } = render(<StatusPill tone={tone}>ok</StatusPill>);
    expect(container.firstElementChild).toHaveClass(cls);
  });
});
