// Remembered credentials: the remember flag, login and method as plain text, the
// password as a sealed record. Where the desktop keyring answers, the record is version 2,
// sealed with the keyring's vault key; where it does not, version 1 as before. Switching
// remembering off removes the record and the keyring's key. Nothing here throws.
import { StorageKeys, readStored, storedRememberFlag, writeStored } from "./local-store";
import { pageKeyring, type KeyringVault } from "./keyring-vault";
import {
  classifyStoredPassword,
  openWithVaultKey,
  pageVault,
  sealWithVaultKey,
  type PasswordVault,
} from "./password-record";

export type RememberState = { remember: boolean; login: string; password: string; methodName: string };

export const emptyRememberState: RememberState = { remember: false, login: "", password: "", methodName: "" };

// A version-2 record that could not be opened because the keyring was absent at load.
// It is kept while the form's password is still the empty one it read as, so a keyring
// that was slow at one start does not cost the remembered password.
let unopenedRecord: string | null = null;

async function readPassword(stored: string, vault: PasswordVault, keyring: KeyringVault): Promise<string> {
  const kind = classifyStoredPassword(stored);
  if (kind.kind !== "record" || kind.version !== 2) return vault.decryptPassword(stored);
  const held = await keyring.read();
  if (held.kind === "holding") return openWithVaultKey(held.key, stored);
  if (held.kind === "absent") unopenedRecord = stored;
  return "";
}

export async function loadRememberState(
  vault: PasswordVault = pageVault,
  keyring: KeyringVault = pageKeyring,
): Promise<RememberState> {
  if (!storedRememberFlag()) return { ...emptyRememberState };
  return {
    remember: true,
    login: readStored(StorageKeys.login),
    password: await readPassword(readStored(StorageKeys.password), vault, keyring),
    methodName: readStored(StorageKeys.method),
  };
}

// The record to store for `password`: sealed with the keyring's key where it answers,
// else version 1; null to leave the stored record as it is (see unopenedRecord).
export async function recordFor(
  password: string,
  stored: string,
  vault: PasswordVault,
  keyring: KeyringVault,
): Promise<string | null> {
  if (!password) return unopenedRecord !== null && stored === unopenedRecord ? null : "";
  const key = await keyring.ensure();
  return key ? sealWithVaultKey(key, password) : vault.encryptPassword(password);
}

// Every save bumps this; a save whose sealing finishes after a newer save began must
// not write, or a slow "remember" could store the password after the player had
// already switched remembering off.
let latestSave = 0;

export async function saveRememberState(
  state: RememberState,
  vault: PasswordVault = pageVault,
  keyring: KeyringVault = pageKeyring,
): Promise<void> {
  const save = ++latestSave;
  writeStored(StorageKeys.remember, state.remember ? "true" : "false");
  if (!state.remember) {
    writeStored(StorageKeys.login, "");
    writeStored(StorageKeys.password, "");
    writeStored(StorageKeys.method, "");
    unopenedRecord = null;
    // Not awaited: the sign-in need not wait for the keyring; a later creation queues
    // behind this removal.
    void keyring.forget();
    return;
  }
  const record = await recordFor(state.password, readStored(StorageKeys.password), vault, keyring);
  if (save !== latestSave) return;
  writeStored(StorageKeys.login, state.login);
  if (record !== null) {
    writeStored(StorageKeys.password, record);
    unopenedRecord = null;
  }
  writeStored(StorageKeys.method, state.methodName);
}

export function clearRememberState(
  vault: PasswordVault = pageVault,
  keyring: KeyringVault = pageKeyring,
): Promise<void> {
  return saveRememberState(emptyRememberState, vault, keyring);
}
