// The workspace rows of the screen table: caption and back button of each screen, and
// its body, which comes from the workspace chunk.
import type { ScreenEntry, WorkspaceContext } from "../app/screen-entry";
import { WorkspaceBody } from "./load-workspace";
// The screens' styles stay in the first style sheet, in the order they always had, so
// the cascade does not change with the moment the workspace chunk arrives.
import "./launch/launch.css";
import "./profiles/profiles.css";
import "./sectors/sectors.css";
import "./settings/settings.css";
import "./workspace.css";

export type WorkspaceScreen =
  | "profiles"
  | "serverSelect"
  | "serverDetails"
  | "serverSettings"
  | "serverOptionals"
  | "download"
  | "debug";

export function workspaceScreenTable(ctx: WorkspaceContext): Record<WorkspaceScreen, ScreenEntry> {
  const { port, state } = ctx;
  const show = (scene: WorkspaceScreen) => () => port.openScene(scene);
  const toCockpit = show("serverDetails");
  const profileSelected = state.profiles.some((profile) => profile.id === state.selectedProfileId);
  const body = (scene: WorkspaceScreen) => () => <WorkspaceBody draw={(chunk) => chunk.screenBody(scene, ctx)} />;

  return {
    profiles: {
      windowProps: {
        title: "Личные дела",
        showBack: true,
        onBack: profileSelected ? show("serverSelect") : ctx.returnToLogin,
      },
      render: body("profiles"),
    },
    serverSelect: {
      windowProps: { title: "Секторы государства", showBack: false },
      render: body("serverSelect"),
    },
    serverDetails: {
      windowProps:
        state.servers.length > 1
          ? { title: "Пульт сектора", showBack: true, onBack: show("serverSelect") }
          : { title: "Пульт сектора", showBack: false },
      render: body("serverDetails"),
    },
    serverSettings: {
      windowProps: { title: "Настройки", showBack: true, onBack: toCockpit },
      render: body("serverSettings"),
    },
    serverOptionals: {
      windowProps: { title: "Модули", showBack: true, onBack: toCockpit },
      render: body("serverOptionals"),
    },
    download: {
      windowProps: { title: "Снабжение сектора", showBack: true, onBack: toCockpit },
      render: body("download"),
    },
    debug: {
      windowProps: { title: "Журнал системы", showBack: true, onBack: toCockpit },
      render: body("debug"),
    },
  };
}
