// The page's own local-storage keys and the two guarded accessors; a storage that
// throws (disabled, full) reads as the default and loses writes silently.
export const StorageKeys = {
  remember: "launcher.vantr.remember",
  login: "launcher.vantr.login",
  password: "launcher.vantr.password",
  method: "launcher.vantr.method",
  lastProfileId: "launcher.vantr.lastProfileId",
} as const;

export type StorageKey = (typeof StorageKeys)[keyof typeof StorageKeys];

export function readStored(key: StorageKey, fallback = ""): string {
  try {
    const value = window.localStorage.getItem(key);
    return value === null || value === "" ? fallback : value;
  } catch {
    return fallback;
  }
}

// Whether remembering is on, as stored: read at once, without the sealed password.
export const storedRememberFlag = (): boolean => readStored(StorageKeys.remember) === "true";

// Removes the key for null, undefined or empty text; stores anything else as text.
export function writeStored(key: StorageKey, value: unknown): void {
  try {
    if (value === null || value === undefined || value === "") window.localStorage.removeItem(key);
    else window.localStorage.setItem(key, String(value));
  } catch {
    // Storage unavailable: the value is not kept.
  }
}
