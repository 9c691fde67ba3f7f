// The remembered password as an AES-GCM record {"v":1,"alg":"AES-GCM","iv":…,"data":…}.
// The key is the SHA-256 of "key label|origin|user agent", derived once per vault
// (once per page load for the default vault) and shared as one pending result.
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

type Record1 = { v: number; alg: string; iv: string; data: string };

function isRecord(value: unknown): value is Record1 {
  if (typeof value !== "object" || value === null) return false;
  const record = value as Partial<Record1>;
  return (
    record.v === 1 &&
    record.alg === "AES-GCM" &&
    typeof record.iv === "string" &&
    record.iv !== "" &&
    typeof record.data === "string" &&
    record.data !== ""
  );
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
        const iv = cryptoApi.getRandomValues(new Uint8Array(12));
        const sealed = await cryptoApi.subtle.encrypt({ name: "AES-GCM", iv }, key, encoder.encode(password));
        return JSON.stringify({ v: 1, alg: "AES-GCM", iv: toBase64(iv), data: toBase64(new Uint8Array(sealed)) });
      } catch {
        return "";
      }
    },

    async decryptPassword(stored) {
      if (!stored) return "";
      let parsed: unknown;
      try {
        parsed = JSON.parse(stored);
      } catch {
        // A plain password kept by an earlier version; the next save turns it into a record.
        return stored;
      }
      if (!isRecord(parsed)) return "";
      try {
        const key = await passwordKey();
        const cryptoApi = environment().crypto;
        if (!key || !cryptoApi) return "";
        const plain = await cryptoApi.subtle.decrypt(
          { name: "AES-GCM", iv: fromBase64(parsed.iv) },
          key,
          fromBase64(parsed.data),
        );
        return new TextDecoder("utf-8", { fatal: true }).decode(plain);
      } catch {
        return "";
      }
    },
  };
}

// The vault of this page load.
export const pageVault: PasswordVault = createPasswordVault();
