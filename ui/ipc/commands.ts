// One wrapper per native command, shaping the single `payload` argument.
import { invokeCommand } from "./invoke";

const text = (value: unknown): string => String(value ?? "");
const textOrNull = (value: unknown): string | null => {
  const converted = value === null || value === undefined ? "" : String(value);
  return converted === "" ? null : converted;
};

export type RuntimeSettingsPatch = { debugEnabled?: boolean; closeAfterLaunch?: boolean };

export const commands = {
  loginInit: () => invokeCommand("login_init"),
  getMethods: () => invokeCommand("login_get_methods"),
  selectMethod: (methodName: string) =>
    invokeCommand("login_select_method", { payload: { methodName } }),
  tryAuthorize: (refreshToken: string | null = null) =>
    invokeCommand("login_try_authorize", { payload: { refreshToken } }),
  setRemember: (remember: unknown) =>
    invokeCommand("login_set_remember", { payload: { remember: Boolean(remember) } }),
  userExit: () => invokeCommand("login_user_exit"),
  authorize: (login: string, password: string, methodName?: string | null) =>
    invokeCommand("login_authorize", {
      payload: { login, password, methodName: methodName ? methodName : null },
    }),
  getProfilesByUuid: (userUuid: unknown) =>
    invokeCommand("login_get_profiles_by_uuid", { payload: { userUuid: text(userUuid) } }),
  getCurrentUserProfiles: () => invokeCommand("login_get_current_user_profiles"),
  fetchServers: () => invokeCommand("login_fetch_servers"),
  getServerByUuid: (serverUuid: unknown) =>
    invokeCommand("login_get_server_by_uuid", { payload: { serverUuid: text(serverUuid) } }),
  getServerSettings: (serverUuid: unknown) =>
    invokeCommand("login_get_server_settings", { payload: { serverUuid: text(serverUuid) } }),
  saveServerSettings: (serverUuid: unknown, settings: unknown) =>
    invokeCommand("login_save_server_settings", {
      payload: { serverUuid: text(serverUuid), settings },
    }),
  launchMinecraft: (serverUuid: unknown, playerProfileId: unknown = null, playerProfileName: unknown = null) =>
    invokeCommand("login_launch_minecraft", {
      payload: {
        serverUuid: text(serverUuid),
        playerProfileId: textOrNull(playerProfileId),
        playerProfileName: textOrNull(playerProfileName),
      },
    }),
  // `logsHeld`: the version of the log the page holds ("" for none); the answer then
  // carries only the log entries added since (see joinLaunchAnswer).
  getLaunchState: (logsHeld: string | null = null) =>
    invokeCommand("login_get_launch_state", { payload: { logsHeld: logsHeld ?? "" } }),
  getRuntimeSettings: () => invokeCommand("login_get_runtime_settings"),
  saveRuntimeSettings: (patch?: RuntimeSettingsPatch | null) =>
    invokeCommand("login_save_runtime_settings", { payload: patch ?? {} }),
  terminateLaunch: () => invokeCommand("login_terminate_launch"),
};

// The command client as a value, so flows take it as a parameter and tests pass a fake.
export type Commands = typeof commands;
