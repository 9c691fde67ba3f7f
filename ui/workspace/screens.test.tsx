// What the workspace screens draw from their properties and which callbacks they call.
import { fireEvent, render, screen, within } from "@testing-library/react";
import { describe, expect, test, vi } from "vitest";

import type { ServerEntry } from "../model/records";
import { JournalScreen } from "./launch/JournalScreen";
import { ProgressScreen } from "./launch/ProgressScreen";
import { ProfilesScreen } from "./profiles/ProfilesScreen";
import { SectorListScreen } from "./sectors/SectorListScreen";
import { readServerList } from "./sectors/server-entry";
import { ControlPanelScreen, type ControlPanelScreenProps } from "./settings/ControlPanelScreen";
import { ModulesScreen } from "./settings/ModulesScreen";

describe("ProfilesScreen", () => {
  test("an empty registry waits and cannot continue", () => {
    render(<ProfilesScreen profiles={[]} selectedProfileId="" onSelect={vi.fn()} onContinue={vi.fn()} />);
    expect(screen.getByText("0 записи")).toBeInTheDocument();
    expect(screen.getByText("реестр пуст")).toBeInTheDocument();
    expect(screen.getByText("ожидание досье")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Продолжить. Войти в сектор" })).toBeDisabled();
  });

  test("highlights the first profile without a selection and continues with it", () => {
    const onContinue = vi.fn();
    const onSelect = vi.fn();
    const profiles = [
      { id: "a1b2c3d4-e5f6", title: "Ада", raw: {} },
      { id: "zz", title: "Зоя", raw: {} },
    ];
    render(<ProfilesScreen profiles={profiles} selectedProfileId="" onSelect={onSelect} onContinue={onContinue} />);
    expect(screen.getByText("2 записи")).toBeInTheDocument();
    const first = screen.getByRole("button", { name: /Ада/ });
    expect(first).toHaveAttribute("aria-pressed", "true");
    expect(within(first).getByText("A1B2C3D4")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: /Зоя/ }));
    expect(onSelect).toHaveBeenCalledWith("zz");
    fireEvent.click(screen.getByRole("button", { name: "Продолжить. Войти в сектор" }));
    expect(onContinue).toHaveBeenCalledWith("a1b2c3d4-e5f6");
  });
});

describe("SectorListScreen", () => {
  const servers = readServerList([
    { uuid: "a", title: "Север", minecraftVersion: "1.21" },
    { uuid: "b", title: "Breasts", info: "Чужой маршрут" },
  ]);
  const props = { selectedServerId: "b", onSelect: vi.fn(), onContinue: vi.fn(), error: "" };

  test("shows routes, the highlighted preview, and opens on double-click", () => {
    const onContinue = vi.fn();
    render(<SectorListScreen {...props} servers={servers} onContinue={onContinue} />);
    expect(screen.getByText("2 шт.")).toBeInTheDocument();
    expect(screen.getByText("1.21 · Тарнвик")).toBeInTheDocument();
    expect(screen.getByText("Unknown · внешний")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "Breasts" })).toBeInTheDocument();
    expect(screen.getByText("Чужой маршрут")).toBeInTheDocument();
    expect(screen.getByText("MC Unknown")).toBeInTheDocument();
    fireEvent.doubleClick(screen.getByRole("button", { name: /Север/ }));
    expect(onContinue).toHaveBeenCalledWith("a");
  });

  test("replaces the count with the failure mark while an error is shown", () => {
    render(<SectorListScreen {...props} servers={servers} error="Сбой связи с сектором" />);
    expect(screen.getByText("сбой")).toBeInTheDocument();
    expect(screen.queryByText("2 шт.")).toBeNull();
  });

  test("an empty list shows only its notice", () => {
    render(<SectorListScreen {...props} servers={[] as ServerEntry[]} />);
    expect(screen.getByText("Секторов нет")).toBeInTheDocument();
    expect(screen.queryByRole("button")).toBeNull();
  });
});

describe("ControlPanelScreen", () => {
  const base: ControlPanelScreenProps = {
    settings: null,
    debugEnabled: false,
    closeAfterLaunch: true,
    onMemoryChange: vi.fn(),
    onFlagToggle: vi.fn(),
    onJavaChange: vi.fn(),
    onDebugToggle: vi.fn(),
    onCloseAfterLaunchToggle: vi.fn(),
    onSave: vi.fn(),
    onReset: vi.fn(),
    saving: false,
    error: "",
  };

  test("waits for the record", () => {
    render(<ControlPanelScreen {...base} />);
    expect(screen.getByText("Загрузка…")).toBeInTheDocument();
  });

  test("memory, Java and flags read from the record", () => {
    const onMemoryChange = vi.fn();
    const onFlagToggle = vi.fn();
    const settings = {
      maxMemoryMb: 16000,
      reservedMemoryMb: 3000,
      javaVersions: [{ path: "/j17", majorVersion: 17, recommended: true }, { path: "/j8", majorVersion: 8, selected: true }],
      flags: [{ name: "AUTO_ENTER", enabled: true }, { name: "EXTRA_JVM_ARGS", enabled: false }],
    };
    render(<ControlPanelScreen {...base} settings={settings} onMemoryChange={onMemoryChange} onFlagToggle={onFlagToggle} />);
    const slider = screen.getByRole("slider", { name: "Оперативная память" });
    expect(slider).toHaveValue("3");
    expect(screen.getByRole("button", { name: "3 ГБ" })).toHaveAttribute("aria-pressed", "true");
    expect(screen.getByRole("button", { name: "15.6 ГБ" })).toBeInTheDocument();
    fireEvent.change(slider, { target: { value: "16" } });
    expect(onMemoryChange).toHaveBeenLastCalledWith(16000);
    fireEvent.click(screen.getByRole("button", { name: "Авто" }));
    expect(onMemoryChange).toHaveBeenLastCalledWith(0);
    const java = screen.getByRole("combobox", { name: "Исполнительная среда Java" });
    expect(java).toHaveValue("/j8");
    expect(screen.getByRole("option", { name: "Java 17 [РЕКОМЕНДОВАНО]" })).toBeInTheDocument();
    expect(screen.getByText("1/2")).toBeInTheDocument();
    expect(screen.getByRole("switch", { name: "Закрывать лаунчер после запуска" })).toHaveAttribute("aria-checked", "true");
    fireEvent.click(screen.getByRole("switch", { name: "Флаг: Extra Jvm Args" }));
    expect(onFlagToggle).toHaveBeenCalledWith("EXTRA_JVM_ARGS", true);
  });

  test("without Java entries the panel detects Java by itself and shows no count", () => {
    render(<ControlPanelScreen {...base} settings={{ javaVersions: "none" }} />);
    expect(screen.getByText("Автоопределение Java")).toBeInTheDocument();
    expect(screen.queryByRole("combobox")).toBeNull();
  });

  test("saving disables both footer buttons; an error replaces the message", () => {
    render(<ControlPanelScreen {...base} settings={{}} saving error="Сбой протокола" />);
    expect(screen.getByRole("button", { name: "Сохранение…" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Сбросить" })).toBeDisabled();
    expect(screen.getByRole("alert")).toHaveTextContent("Сбой протокола");
  });
});

describe("ModulesScreen", () => {
  test("lists visible modules by category with their needs", () => {
    const onToggleOptional = vi.fn();
    const settings = {
      optionals: [
        { name: "minimap", enabled: false, category: "UI", dependencies: ["core-lib"], info: "Карта мира" },
        { name: "core-lib", enabled: true, visible: false },
        { name: "shaders", enabled: true, category: "" },
      ],
    };
    render(<ModulesScreen settings={settings} onToggleOptional={onToggleOptional} onSave={vi.fn()} onReset={vi.fn()} saving={false} error="" />);
    expect(screen.getByText("1/2")).toBeInTheDocument();
    expect(screen.getByRole("heading", { name: "UI" })).toBeInTheDocument();
    expect(screen.getByText("Требует: core-lib")).toBeInTheDocument();
    expect(screen.queryByText("core-lib", { selector: ".module-box__name" })).toBeNull();
    fireEvent.click(screen.getByRole("switch", { name: "Модуль: minimap" }));
    expect(onToggleOptional).toHaveBeenCalledWith("minimap", true);
    fireEvent.click(screen.getByRole("button", { name: /GLOBAL/ }));
    expect(screen.getByRole("heading", { name: "GLOBAL" })).toBeInTheDocument();
    expect(screen.getByText("Активен")).toBeInTheDocument();
  });

  test("no visible modules", () => {
    render(<ModulesScreen settings={{ optionals: [{ name: "x", visible: false }] }} onToggleOptional={vi.fn()} onSave={vi.fn()} onReset={vi.fn()} saving={false} error="" />);
    expect(screen.getByText("Нет")).toBeInTheDocument();
    expect(screen.getByText("Модулей нет")).toBeInTheDocument();
  });
});

describe("ProgressScreen", () => {
  test("before the first state", () => {
    render(<ProgressScreen launchState={null} onCancel={vi.fn()} />);
    expect(screen.getByRole("heading", { name: "Ожидание протокола" })).toBeInTheDocument();
    expect(screen.getByRole("progressbar")).toHaveAttribute("aria-valuenow", "6");
    expect(screen.getByText("0 B / 0 B")).toBeInTheDocument();
    expect(screen.getByText("6.0% · 0.0 Mbit/s")).toBeInTheDocument();
    expect(screen.getByRole("button", { name: "Стоп" })).toBeDisabled();
  });

  test("a failed launch shows the error in place of the numbers", () => {
    const onCancel = vi.fn();
    render(<ProgressScreen launchState={{ error: "java missing", canTerminate: true, stage: "download" }} onCancel={onCancel} />);
    expect(screen.getByRole("heading", { name: "Сбой протокола" })).toBeInTheDocument();
    expect(screen.getByText("java missing")).toBeInTheDocument();
    expect(screen.queryByText(/Mbit\/s/)).toBeNull();
    fireEvent.click(screen.getByRole("button", { name: "Стоп" }));
    expect(onCancel).toHaveBeenCalled();
  });
});

describe("JournalScreen", () => {
  test("shows the newest 26 lines and copies all of them", () => {
    const onCopy = vi.fn();
    const logs = Array.from({ length: 30 }, (_, index) => `line ${index + 1}`);
    render(<JournalScreen launchState={{ logs, canTerminate: true, launcherInfo: "v2" }} onTerminate={vi.fn()} onCopy={onCopy} />);
    const log = screen.getByLabelText("Журнал запуска");
    expect(log.textContent!.split("\n")).toEqual(logs.slice(4));
    expect(screen.getByText("Активен")).toBeInTheDocument();
    expect(screen.getByText("v2")).toBeInTheDocument();
    expect(screen.getByText("Нет данных")).toBeInTheDocument();
    fireEvent.click(screen.getByRole("button", { name: "Копировать" }));
    expect(onCopy).toHaveBeenCalledWith(logs);
  });

  test("an empty log reads Пусто and waits", () => {
    render(<JournalScreen launchState={{ logs: [null, "  "], message: "ждём" }} onTerminate={vi.fn()} onCopy={vi.fn()} />);
    expect(screen.getByLabelText("Журнал запуска")).toHaveTextContent("Пусто");
    expect(screen.getByText("Ожидание")).toBeInTheDocument();
    expect(screen.getByText("ждём")).toBeInTheDocument();
  });
});
