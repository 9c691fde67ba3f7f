// Remembered credentials: the remember flag, login and method as plain text, the
// password as an encrypted record. Nothing here throws.
import { StorageKeys, readStored, writeStored } from "./local-store";
import { pageVault, type PasswordVault } from "./password-record";

export type RememberState = { remember: boolean; login: string; password: string; methodName: string };

export const emptyRememberState: RememberState = { remember: false, login: "", password: "", methodName: "" };

export async function loadRememberState(vault: PasswordVault = pageVault): Promise<RememberState> {
  if (readStored(StorageKeys.remember) !== "true") return { ...emptyRememberState };
  return {
    remember: true,
    login: readStored(StorageKeys.login),
    password: await vault.decryptPassword(readStored(StorageKeys.password)),
    methodName: readStored(StorageKeys.method),
  };
}

// Every save bumps this; a save whose encryption finishes after a newer save
// began must not write, or a slow "remember" could store the password after
// the player had already switched remembering off.
let latestSave = 0;

export async function saveRememberState(state: RememberState, vault: PasswordVault = pageVault): Promise<void> {
  const save = ++latestSave;
  writeStored(StorageKeys.remember, state.remember ? "true" : "false");
  if (!state.remember) {
    writeStored(StorageKeys.login, "");
    writeStored(StorageKeys.password, "");
    writeStored(StorageKeys.method, "");
    return;
  }
  const record = await vault.encryptPassword(state.password);
  if (save !== latestSave) return;
  writeStored(StorageKeys.login, state.login);
  writeStored(StorageKeys.password, record);
  writeStored(StorageKeys.method, state.methodName);
}

export function clearRememberState(vault: PasswordVault = pageVault): Promise<void> {
  return saveRememberState(emptyRememberState, vault);
}
