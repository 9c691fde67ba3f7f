// The screen table: every screen of the page once, with its title-bar caption, where its
// back button and the Escape key lead, and which part of the page draws its body. Leaf
// module: it imports nothing; the root reads it for the frame and the Escape key, the
// workspace chunk keys its screen bodies by it.

// What the root needs to know to decide a way back.
export type ScreenView = {
  profiles: readonly { id: string }[];
  selectedProfileId: string;
  servers: readonly unknown[];
};

// Where a back button or the Escape key leads: another screen, or the root's return to
// the login gate (which also forgets the signed-in lists); null where there is no way.
export type Way<S extends string = string> = { kind: "open"; screen: S } | { kind: "returnToLogin" } | null;

// Who draws a screen's body: the root itself (boot), the login gate, or the workspace
// chunk.
export type BodyPart = "boot" | "gate" | "workspace";

type Row<S extends string> = {
  // Caption of the title bar; absent means the frame's default caption.
  caption?: string;
  body: BodyPart;
  back(view: ScreenView): Way<S>;
  escape(view: ScreenView): Way<S>;
};

const open = <S extends string>(screen: S) => ({ kind: "open", screen }) as const;
const returnToLogin = { kind: "returnToLogin" } as const;
const none = () => null;
const severalServers = (view: ScreenView) => view.servers.length > 1;
const profileSelected = (view: ScreenView) => view.profiles.some((profile) => profile.id === view.selectedProfileId);

const rows = {
  boot: { body: "boot", back: none, escape: none },
  login: { caption: "Пропускной терминал", body: "gate", back: none, escape: none },
  profiles: {
    caption: "Личные дела",
    body: "workspace",
    back: (view: ScreenView) => (profileSelected(view) ? open("serverSelect") : returnToLogin),
    escape: () => returnToLogin,
  },
  serverSelect: { caption: "Секторы государства", body: "workspace", back: none, escape: () => open("profiles") },
  serverDetails: {
    caption: "Пульт сектора",
    body: "workspace",
    back: (view: ScreenView) => (severalServers(view) ? open("serverSelect") : null),
    escape: (view: ScreenView) => (severalServers(view) ? open("serverSelect") : null),
  },
  serverSettings: {
    caption: "Настройки",
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverDetails"),
  },
  // The back button returns to the cockpit, Escape one step to the launch options.
  serverOptionals: {
    caption: "Модули",
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverSettings"),
  },
  download: {
    caption: "Снабжение сектора",
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverDetails"),
  },
  debug: {
    caption: "Журнал системы",
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverDetails"),
  },
} as const;

export type Screen = keyof typeof rows;
export type ScreenWay = Way<Screen>;

// Typed as rows of its own names, so a way to a screen the table lacks does not compile.
export const SCREEN_TABLE: Readonly<Record<Screen, Row<Screen>>> = rows;

// The screens whose body the workspace chunk draws.
export type WorkspaceScreen = { [S in Screen]: (typeof rows)[S]["body"] extends "workspace" ? S : never }[Screen];

export const isWorkspaceScreen = (screen: Screen): screen is WorkspaceScreen => SCREEN_TABLE[screen].body === "workspace";
