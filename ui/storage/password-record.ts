// The remembered password as an AES-GCM record {"v":…,"alg":"AES-GCM","iv":…,"data":…}.
// Version 1 is sealed with the SHA-256 of "key label|origin|user agent", derived once per
// vault (once per page load for the default vault) and shared as one pending result;
// anyone with the program can derive it again. Version 2 is sealed with the random vault
// key that the desktop keyring keeps (keyring-vault.ts); the record alone opens to no one.
import { BUILD_SETTINGS } from "../ipc/build-settings";

export type VaultEnvironment = {
  crypto: Crypto | undefined;
  keyLabel: string;
  origin: string;
  userAgent: string;
};

export type PasswordVault = {
  encryptPassword(password: string): Promise<string>;
  decryptPassword(stored: string): Promise<string>;
};

const encoder = new TextEncoder();

function toBase64(bytes: Uint8Array): string {
  let binary = "";
  for (const byte of bytes) binary += String.fromCharCode(byte);
  return btoa(binary);
}

function fromBase64(text: string): Uint8Array<ArrayBuffer> {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i += 1) bytes[i] = binary.charCodeAt(i);
  return bytes;
}

export function keyMaterialText(env: Pick<VaultEnvironment, "keyLabel" | "origin" | "userAgent">): string {
  return [env.keyLabel, env.origin, env.userAgent].join("|");
}

// The page's origin; an engine that reports none (or "null") falls back to the
// scheme and host, and a page without either to the configured fallback text.
export function pageOrigin(location: { origin?: string; protocol?: string; host?: string } | undefined): string {
  if (location?.origin && location.origin !== "null") return location.origin;
  if (location?.protocol && location.host) return `${location.protocol}//${location.host}`;
  return BUILD_SETTINGS.originFallback;
}

export function browserVaultEnvironment(): VaultEnvironment {
  const hasWindow = typeof window !== "undefined";
  return {
    crypto: typeof crypto !== "undefined" ? crypto : undefined,
    keyLabel: BUILD_SETTINGS.keyLabel,
    origin: pageOrigin(hasWindow ? window.location : undefined),
    userAgent: (typeof navigator !== "undefined" && navigator.userAgent) || BUILD_SETTINGS.agentFallback,
  };
}

export type RecordVersion = 1 | 2;
type SealedRecord = { v: RecordVersion; alg: string; iv: string; data: string };

function isRecord(value: unknown, version: RecordVersion): value is SealedRecord {
  if (typeof value !== "object" || value === null) return false;
  const record = value as Partial<SealedRecord>;
  return (
    record.v === version &&
    record.alg === "AES-GCM" &&
    typeof record.iv === "string" &&
    record.iv !== "" &&
    typeof record.data === "string" &&
    record.data !== ""
  );
}

// What a stored password value is: nothing, a plain password of an earlier version (not
// JSON), a record of version 1 or 2, or anything else (reads as empty).
export type StoredPassword =
  | { kind: "empty" }
  | { kind: "plain"; password: string }
  | { kind: "record"; version: RecordVersion; record: SealedRecord }
  | { kind: "unreadable" };

export function classifyStoredPassword(stored: string): StoredPassword {
  if (!stored) return { kind: "empty" };
  let parsed: unknown;
  try {
    parsed = JSON.parse(stored);
  } catch {
    return { kind: "plain", password: stored };
  }
  if (isRecord(parsed, 1)) return { kind: "record", version: 1, record: parsed };
  if (isRecord(parsed, 2)) return { kind: "record", version: 2, record: parsed };
  return { kind: "unreadable" };
}

async function seal(cryptoApi: Crypto, key: CryptoKey, version: RecordVersion, password: string): Promise<string> {
  const iv = cryptoApi.getRandomValues(new Uint8Array(12));
  const sealed = await cryptoApi.subtle.encrypt({ name: "AES-GCM", iv }, key, encoder.encode(password));
  return JSON.stringify({ v: version, alg: "AES-GCM", iv: toBase64(iv), data: toBase64(new Uint8Array(sealed)) });
}

async function open(cryptoApi: Crypto, key: CryptoKey, record: SealedRecord): Promise<string> {
  const plain = await cryptoApi.subtle.decrypt({ name: "AES-GCM", iv: fromBase64(record.iv) }, key, fromBase64(record.data));
  return new TextDecoder("utf-8", { fatal: true }).decode(plain);
}

// A version-2 record of `password` sealed with the keyring's vault key; empty text for
// an empty password or on any failure.
export async function sealWithVaultKey(
  key: CryptoKey,
  password: string,
  cryptoApi: Crypto | undefined = typeof crypto !== "undefined" ? crypto : undefined,
): Promise<string> {
  if (!password || !cryptoApi) return "";
  try {
    return await seal(cryptoApi, key, 2, password);
  } catch {
    return "";
  }
}

// The password in a version-2 record, opened with the vault key; empty text when the
// value is no such record or does not open with this key.
export async function openWithVaultKey(
  key: CryptoKey,
  stored: string,
  cryptoApi: Crypto | undefined = typeof crypto !== "undefined" ? crypto : undefined,
): Promise<string> {
  const kind = classifyStoredPassword(stored);
  if (kind.kind !== "record" || kind.version !== 2 || !cryptoApi) return "";
  try {
    return await open(cryptoApi, key, kind.record);
  } catch {
    return "";
  }
}

export function createPasswordVault(environment: () => VaultEnvironment = browserVaultEnvironment): PasswordVault {
  let pendingKey: Promise<CryptoKey | null> | null = null;

  const passwordKey = (): Promise<CryptoKey | null> => {
    if (pendingKey) return pendingKey;
    const env = environment();
    const subtle = env.crypto?.subtle;
    if (!subtle || typeof env.crypto?.getRandomValues !== "function") {
      pendingKey = Promise.resolve(null);
      return pendingKey;
    }
    pendingKey = subtle
      .digest("SHA-256", encoder.encode(keyMaterialText(env)))
      .then((digest) => subtle.importKey("raw", digest, { name: "AES-GCM" }, false, ["encrypt", "decrypt"]))
      .catch(() => null);
    return pendingKey;
  };

  return {
    async encryptPassword(password) {
      if (!password) return "";
      try {
        const key = await passwordKey();
        const cryptoApi = environment().crypto;
        if (!key || !cryptoApi) return "";
        return await seal(cryptoApi, key, 1, password);
      } catch {
        return "";
      }
    },

    async decryptPassword(stored) {
      const kind = classifyStoredPassword(stored);
      // A plain password kept by an earlier version; the next save turns it into a record.
      if (kind.kind === "plain") return kind.password;
      if (kind.kind !== "record" || kind.version !== 1) return "";
      try {
        const key = await passwordKey();
        const cryptoApi = environment().crypto;
        if (!key || !cryptoApi) return "";
        return await open(cryptoApi, key, kind.record);
      } catch {
        return "";
      }
    },
  };
}

// The vault of this page load.
export const pageVault: PasswordVault = createPasswordVault();
