// The keyring commands: the key that seals the remembered password, kept in the
// desktop keyring by the native side. None takes input. A rejection means the
// keyring is absent for now (missing, locked, or silent past the time-out).
import { invokeCommand } from "./invoke";

export type VaultKeyAnswer = { vaultKey: string | null };

export const keyringCommands = {
  // The key kept for this launcher, or null when none is kept.
  loadVaultKey: () => invokeCommand<VaultKeyAnswer>("keyring_load_vault_key"),
  // A fresh key, now kept in place of any earlier one.
  createVaultKey: () => invokeCommand<VaultKeyAnswer>("keyring_create_vault_key"),
  // Removes the kept key; null.
  forgetVaultKey: () => invokeCommand<null>("keyring_forget_vault_key"),
};

export type KeyringCommands = typeof keyringCommands;
