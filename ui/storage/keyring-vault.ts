// The vault key of the remembered password as the desktop keyring holds it, tracked
// once per page load. Calls to the keyring run one after another, so a removal asked
// for after a creation can never be overtaken by it. A keyring that fails once (absent,
// locked and not unlocked, silent past the time-out) stays absent for the page load:
// asking again would make the player wait, or answer an unlock prompt, on every
// keystroke. The next start asks again.
import { keyringCommands, type KeyringCommands } from "../ipc/keyring";

export type KeyringState =
  | { kind: "unknown" }
  | { kind: "absent" }
  | { kind: "empty" }
  | { kind: "holding"; key: CryptoKey };

export type KeyringCall = "load" | "create" | "forget";
export type KeyringWish = "read" | "ensure" | "forget";

// The keyring call `wish` needs next in `state`, or null when it is served already.
export function nextKeyringCall(state: KeyringState["kind"], wish: KeyringWish): KeyringCall | null {
  if (state === "absent") return null;
  if (state === "unknown") return wish === "forget" ? "forget" : "load";
  if (wish === "ensure" && state === "empty") return "create";
  if (wish === "forget" && state === "holding") return "forget";
  return null;
}

// The state after `call` answered: the key text it carried (null for none), or
// `failed` when it rejected or answered with something else than a key record.
export type KeyringAnswer = { failed: true } | { failed: false; keyText: string | null };

export function readKeyringAnswer(call: KeyringCall, answer: unknown): KeyringAnswer {
  if (call === "forget") return { failed: false, keyText: null };
  if (typeof answer !== "object" || answer === null || !("vaultKey" in answer)) return { failed: true };
  const key = (answer as { vaultKey: unknown }).vaultKey;
  if (key === null && call === "load") return { failed: false, keyText: null };
  if (typeof key === "string" && VAULT_KEY_TEXT.test(key)) return { failed: false, keyText: key };
  return { failed: true };
}

// Padded standard Base64 of 32 bytes.
const VAULT_KEY_TEXT = /^[A-Za-z0-9+/]{42}[AEIMQUYcgkosw048]=$/;

export type KeyringVault = {
  // What the keyring holds; asks it at most once per page load.
  read(): Promise<KeyringState>;
  // The key to seal with, created when none is kept; null while the keyring is absent.
  ensure(): Promise<CryptoKey | null>;
  // Removes the kept key. Settles after the keyring answered (or counted as absent).
  forget(): Promise<void>;
};

function keyBytes(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function createKeyringVault(
  commands: KeyringCommands,
  crypto: () => Crypto | undefined = () => (typeof globalThis.crypto !== "undefined" ? globalThis.crypto : undefined),
): KeyringVault {
  let state: KeyringState = { kind: "unknown" };
  let queue: Promise<unknown> = Promise.resolve();

  const serial = <T>(work: () => Promise<T>): Promise<T> => {
    const run = queue.then(work, work);
    queue = run.catch(() => undefined);
    return run;
  };

  const perform = async (call: KeyringCall): Promise<void> => {
    let answer: KeyringAnswer;
    try {
      const value =
        call === "load"
          ? await commands.loadVaultKey()
          : call === "create"
            ? await commands.createVaultKey()
            : await commands.forgetVaultKey();
      answer = readKeyringAnswer(call, value);
    } catch {
      answer = { failed: true };
    }
    if (answer.failed) {
      state = { kind: "absent" };
    } else if (answer.keyText === null) {
      state = { kind: "empty" };
    } else {
      const subtle = crypto()?.subtle;
      const key = await subtle
        ?.importKey("raw", keyBytes(answer.keyText), { name: "AES-GCM" }, false, ["encrypt", "decrypt"])
        .catch(() => null);
      state = key ? { kind: "holding", key } : { kind: "absent" };
    }
  };

  const settle = async (wish: KeyringWish): Promise<KeyringState> => {
    for (let call = nextKeyringCall(state.kind, wish); call; call = nextKeyringCall(state.kind, wish)) {
      await perform(call);
    }
    return state;
  };

  return {
    read: () => serial(() => settle("read")),
    ensure: () => serial(async () => {
      const settled = await settle("ensure");
      return settled.kind === "holding" ? settled.key : null;
    }),
    forget: () => serial(async () => {
      await settle("forget");
    }),
  };
}

// The keyring of this page load.
export const pageKeyring: KeyringVault = createKeyringVault(keyringCommands);
