// The screen table: every screen of the page once. Each screen's names sit in
// screen-table.json, the one place that maps them onto each other: its identifier (the
// key), its title-bar caption, the component that draws its body, the class that marks
// that body in the document, and the key the window scenarios (tests/harness/screens.mjs)
// know it by. Of those names only the captions reach the page's script (the build hands
// them over as __SCREEN_CAPTIONS__, vite.config.ts); the others are the tests'. Here each
// row adds where its back button and the Escape key lead and which part of the page draws
// its body. Leaf module: it imports nothing but the table's type; the root reads it for
// the frame and the Escape key, the workspace chunk keys its screen bodies by it.
import type NAMES from "./screen-table.json";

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

// One screen's names, as screen-table.json gives them.
export type ScreenNames = {
  // Caption of the title bar; absent means the frame's default caption.
  caption?: string;
  // The function component that draws the body.
  component: string;
  // A class only this screen's body holds once its content is drawn: on the body's root
  // element, or, where two screens share their root (`settings-screen`), on its child.
  rootClass: string;
  // The screen's key in the window scenarios' SCREEN.
  e2eKey: string;
};

type Row<S extends string> = Pick<ScreenNames, "caption"> & {
  body: BodyPart;
  back(view: ScreenView): Way<S>;
  escape(view: ScreenView): Way<S>;
};

const open = <S extends string>(screen: S) => ({ kind: "open", screen }) as const;
const returnToLogin = { kind: "returnToLogin" } as const;
const none = () => null;
const severalServers = (view: ScreenView) => view.servers.length > 1;
const profileSelected = (view: ScreenView) => view.profiles.some((profile) => profile.id === view.selectedProfileId);

const ways = {
  boot: { body: "boot", back: none, escape: none },
  login: { body: "gate", back: none, escape: none },
  profiles: {
    body: "workspace",
    back: (view: ScreenView) => (profileSelected(view) ? open("serverSelect") : returnToLogin),
    escape: () => returnToLogin,
  },
  serverSelect: { body: "workspace", back: none, escape: () => open("profiles") },
  serverDetails: {
    body: "workspace",
    back: (view: ScreenView) => (severalServers(view) ? open("serverSelect") : null),
    escape: (view: ScreenView) => (severalServers(view) ? open("serverSelect") : null),
  },
  serverSettings: {
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverDetails"),
  },
  // The back button returns to the cockpit, Escape one step to the launch options.
  serverOptionals: {
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverSettings"),
  },
  download: {
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverDetails"),
  },
  debug: {
    body: "workspace",
    back: () => open("serverDetails"),
    escape: () => open("serverDetails"),
  },
} as const satisfies Record<keyof typeof NAMES, unknown>;

export type Screen = keyof typeof NAMES;
export type ScreenWay = Way<Screen>;

// Typed as rows of its own names, so a way to a screen the table lacks does not compile.
const table = {} as Record<Screen, Row<Screen>>;
for (const screen of Object.keys(ways) as Screen[]) {
  table[screen] = { caption: __SCREEN_CAPTIONS__[screen], ...ways[screen] };
}
export const SCREEN_TABLE: Readonly<Record<Screen, Row<Screen>>> = table;

// The screens whose body the workspace chunk draws.
export type WorkspaceScreen = { [S in Screen]: (typeof ways)[S]["body"] extends "workspace" ? S : never }[Screen];

export const isWorkspaceScreen = (screen: Screen): screen is WorkspaceScreen => SCREEN_TABLE[screen].body === "workspace";
