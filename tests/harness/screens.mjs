// The launcher's screens and elements as the window scenarios find them: each screen by
// its caption in the title bar and its own content, each element by a selector.
export const SCREEN = {
  gate: { caption: "Пропускной терминал", content: ".login-gate" },
  registry: { caption: "Личные дела", content: ".profiles-scene" },
  sectors: { caption: "Секторы государства", content: ".server-picker" },
  cockpit: { caption: "Пульт сектора", content: ".sector-cockpit" },
  settings: { caption: "Настройки", content: ".control-panel__body" },
  modules: { caption: "Модули", content: ".modules__body" },
  progress: { caption: "Снабжение сектора", content: ".launch-progress" },
  journal: { caption: "Журнал системы", content: ".launch-journal" },
};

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
