// The launcher's screens and elements as the window scenarios find them. The screens come
// from the page's own screen table (ui/model/screen-table.json), each under its e2e key:
// its identifier, its caption in the title bar and the class that marks its body once its
// content is drawn. The boot screen has no caption of its own.
import { readFileSync } from "node:fs";
import path from "node:path";

const TABLE = JSON.parse(
  readFileSync(path.join(import.meta.dirname, "..", "..", "ui", "model", "screen-table.json"), "utf8"),
);

// { gate: { id: "login", caption: "Пропускной терминал", content: ".login-gate" }, … }
/** @type {Record<string, { id: string, caption: string | null, content: string }>} */
export const SCREEN = Object.fromEntries(
  Object.entries(TABLE).map(([id, row]) => [row.e2eKey, { id, caption: row.caption ?? null, content: `.${row.rootClass}` }]),
);

// Elements the scenarios press, type into or read.
export const SELECT = {
  submit: "form.login-gate__form button[type=submit]",
  login: "input#username",
  password: "input#password",
  method: "select#auth-method",
  remember: 'button[role=switch][aria-label="Сохранить пропуск"]',
  back: 'button[aria-label="Назад"]',
  close: 'button[aria-label="Закрыть окно"]',
  profileButton: "button.profile-menu__button",
  menuItem: '[role=menu] [role=menuitem]',
  continueToSectors: 'button[aria-label="Продолжить. Войти в сектор"]',
  openCockpit: 'button[aria-label="Продолжить. Открыть пульт"]',
  controlPanel: 'button[aria-label="Пульт. RAM / Java"]',
  modules: 'button[aria-label="Модули. Сборка"]',
  play: 'button[aria-label="Играть. Запустить сектор"]',
  slider: 'input[type=range][aria-label="Оперативная память"]',
  memoryMeta: ".memory-panel .terminal-meta",
  debugSwitch: 'button[role=switch][aria-label="Режим отладки лаунчера"]',
  fullscreenSwitch: 'button[role=switch][aria-label="Флаг: Полный экран"]',
  moduleSwitch: (name) => `button[role=switch][aria-label="Модуль: ${name}"]`,
  save: ".settings-footer__button",
  gauge: ".launch-progress [role=progressbar]",
  journalLog: 'pre[aria-label="Журнал запуска"]',
  journalButtons: ".launch-journal__buttons button",
  toast: ".terminal-toast",
};
