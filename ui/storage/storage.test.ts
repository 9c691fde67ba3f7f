// Local storage, remembered credentials and the password record, with Node's Web Crypto.
import { webcrypto } from "node:crypto";
import { afterEach, beforeEach, describe, expect, test, vi } from "vitest";

import { StorageKeys, readStored, writeStored } from "./local-store";
import { readLastProfile, writeLastProfile } from "./last-profile";
import { createPasswordVault, keyMaterialText, pageOrigin, type VaultEnvironment } from "./password-record";
import { clearRememberState, loadRememberState, saveRememberState } from "./remember-state";

const nodeCrypto = webcrypto as unknown as Crypto;
const LABEL = "x".repeat(47);

function environment(userAgent = "Agent/1.0", crypto: Crypto | undefined = nodeCrypto): VaultEnvironment {
  return { crypto, keyLabel: LABEL, origin: "vantr://localhost", userAgent };
}

const vaultFor = (userAgent?: string) => createPasswordVault(() => environment(userAgent));

function storedKeys(): Record<string, string | null> {
  return Object.fromEntries(Object.values(StorageKeys).map((key) => [key, localStorage.getItem(key)]));
}

const RECORD_SHAPE = /^\{"v":1,"alg":"AES-GCM","iv":"([A-Za-z0-9+/]{16})","data":"([A-Za-z0-9+/]+={0,2})"\}$/;

// Opens a record with a key derived here from the same three texts, independently of the vault.
async function openRecord(record: string, userAgent = "Agent/1.0"): Promise<string> {
  const [, iv, data] = RECORD_SHAPE.exec(record) ?? [];
  const bytes = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const digest = await nodeCrypto.subtle.digest(
    "SHA-256",
    new TextEncoder().encode(`${LABEL}|vantr://localhost|${userAgent}`),
  );
  const key = await nodeCrypto.subtle.importKey("raw", digest, "AES-GCM", false, ["decrypt"]);
  const plain = await nodeCrypto.subtle.decrypt({ name: "AES-GCM", iv: bytes(iv) }, key, bytes(data));
  return new TextDecoder().decode(plain);
}

beforeEach(() => localStorage.clear());
afterEach(() => vi.restoreAllMocks());

describe("readStored and writeStored", () => {
  test.each([
    ["missing key", null, "dflt", "dflt"],
    ["empty text", "", "dflt", "dflt"],
    ["stored text", "abc", "dflt", "abc"],
  ])("%s", (_name, stored, fallback, expected) => {
    if (stored !== null) localStorage.setItem(StorageKeys.login, stored);
    expect(readStored(StorageKeys.login, fallback)).toBe(expected);
  });

  test.each([
    [null, null],
    [undefined, null],
    ["", null],
    [42, "42"],
    ["text", "text"],
  ])("writing %j leaves %j", (value, expected) => {
    localStorage.setItem(StorageKeys.method, "before");
    writeStored(StorageKeys.method, value);
    expect(localStorage.getItem(StorageKeys.method)).toBe(expected);
  });

  test("a throwing storage reads as the default and swallows writes", () => {
    vi.spyOn(Storage.prototype, "getItem").mockImplementation(() => {
      throw new Error("denied");
    });
    vi.spyOn(Storage.prototype, "setItem").mockImplementation(() => {
      throw new Error("full");
    });
    expect(readStored(StorageKeys.login, "d")).toBe("d");
    expect(() => writeStored(StorageKeys.login, "x")).not.toThrow();
  });

  test("last profile id round trip, removed for an empty id", () => {
    writeLastProfile("p-7");
    expect(readLastProfile()).toEqual({ profileId: "p-7" });
    writeLastProfile("");
    expect(localStorage.getItem(StorageKeys.lastProfileId)).toBeNull();
    expect(readLastProfile()).toEqual({ profileId: "" });
  });
});

describe("remember state", () => {
  test("round trip keeps every value and stores the password as a record others can open with the same key", async () => {
    const vault = vaultFor();
    const state = { remember: true, login: "Gravik", password: "пароль 🔑 ok", methodName: "std" };
    await saveRememberState(state, vault);
    const stored = storedKeys();
    expect(stored[StorageKeys.remember]).toBe("true");
    expect(stored[StorageKeys.login]).toBe("Gravik");
    expect(stored[StorageKeys.method]).toBe("std");
    const record = stored[StorageKeys.password]!;
    expect(record).toMatch(RECORD_SHAPE);
    expect(atob(RECORD_SHAPE.exec(record)![2]).length).toBe(new TextEncoder().encode(state.password).length + 16);
    expect(await openRecord(record)).toBe(state.password);
    expect(await loadRememberState(vault)).toEqual(state);
  });

  test("remember off removes login, password and method and stores false", async () => {
    const vault = vaultFor();
    await saveRememberState({ remember: true, login: "a", password: "b", methodName: "c" }, vault);
    await saveRememberState({ remember: false, login: "a", password: "b", methodName: "c" }, vault);
    expect(storedKeys()).toEqual({
      [StorageKeys.remember]: "false",
      [StorageKeys.login]: null,
      [StorageKeys.password]: null,
      [StorageKeys.method]: null,
      [StorageKeys.lastProfileId]: null,
    });
  });

  test("switching remember off while an earlier save still encrypts leaves no password behind", async () => {
    const vault = vaultFor();
    const slowSave = saveRememberState({ remember: true, login: "a", password: "secret", methodName: "m" }, vault);
    const turnOff = saveRememberState({ remember: false, login: "a", password: "secret", methodName: "m" }, vault);
    await Promise.all([slowSave, turnOff]);
    expect(storedKeys()).toMatchObject({
      [StorageKeys.remember]: "false",
      [StorageKeys.login]: null,
      [StorageKeys.password]: null,
      [StorageKeys.method]: null,
    });
  });

  test("of two quick saves the newer password is the one kept", async () => {
    const vault = vaultFor();
    const first = saveRememberState({ remember: true, login: "a", password: "old", methodName: "m" }, vault);
    const second = saveRememberState({ remember: true, login: "a", password: "new", methodName: "m" }, vault);
    await Promise.all([first, second]);
    expect(await openRecord(localStorage.getItem(StorageKeys.password)!)).toBe("new");
  });

  test("clearing ends with remember false and loads as the empty state", async () => {
    const vault = vaultFor();
    await saveRememberState({ remember: true, login: "a", password: "b", methodName: "c" }, vault);
    await clearRememberState(vault);
    expect(localStorage.getItem(StorageKeys.remember)).toBe("false");
    expect(await loadRememberState(vault)).toEqual({ remember: false, login: "", password: "", methodName: "" });
  });

  test("an empty password keeps login and method and leaves no password key", async () => {
    const vault = vaultFor();
    localStorage.setItem(StorageKeys.password, "old");
    await saveRememberState({ remember: true, login: "a", password: "", methodName: "m" }, vault);
    expect(storedKeys()).toMatchObject({
      [StorageKeys.login]: "a",
      [StorageKeys.password]: null,
      [StorageKeys.method]: "m",
    });
  });

  test("every save draws a new iv and gives new data for the same password", async () => {
    const vault = vaultFor();
    const records = new Set<string>();
    const ivs = new Set<string>();
    for (let i = 0; i < 4; i += 1) {
      await saveRememberState({ remember: true, login: "a", password: "same", methodName: "" }, vault);
      const record = localStorage.getItem(StorageKeys.password)!;
      records.add(record);
      ivs.add(JSON.parse(record).iv);
    }
    expect(records.size).toBe(4);
    expect(ivs.size).toBe(4);
  });

  test("values other than the text true read as the empty state whatever else is stored", async () => {
    for (const flag of ["false", "TRUE", "1", ""]) {
      localStorage.setItem(StorageKeys.remember, flag);
      localStorage.setItem(StorageKeys.login, "kept");
      expect(await loadRememberState(vaultFor())).toEqual({ remember: false, login: "", password: "", methodName: "" });
    }
  });

  test("without Web Crypto the password is dropped while login and method stay", async () => {
    const vault = createPasswordVault(() => ({ ...environment(), crypto: undefined }));
    localStorage.setItem(StorageKeys.password, "old");
    await saveRememberState({ remember: true, login: "a", password: "secret", methodName: "m" }, vault);
    expect(storedKeys()).toMatchObject({ [StorageKeys.login]: "a", [StorageKeys.password]: null, [StorageKeys.method]: "m" });
  });
});

describe("decryptPassword", () => {
  const goodRecord = () => vaultFor().encryptPassword("secret");

  test.each<[string, (record: string) => string, string]>([
    ["plain legacy text is returned as is", () => "hunter2 legacy", "hunter2 legacy"],
    ["a plain value that is valid JSON reads as empty", () => "123456", ""],
    ["v stored as the text 1 reads as empty", (r) => JSON.stringify({ ...JSON.parse(r), v: "1" }), ""],
    ["a foreign algorithm reads as empty", (r) => JSON.stringify({ ...JSON.parse(r), alg: "AES-CBC" }), ""],
    ["an empty iv reads as empty", (r) => JSON.stringify({ ...JSON.parse(r), iv: "" }), ""],
    ["bad Base64 reads as empty", (r) => JSON.stringify({ ...JSON.parse(r), data: "%%%" }), ""],
    ["altered data fails the tag and reads as empty", (r) => {
      const parsed = JSON.parse(r);
      const bytes = Uint8Array.from(atob(parsed.data), (c) => c.charCodeAt(0));
      bytes[0] ^= 1;
      return JSON.stringify({ ...parsed, data: btoa(String.fromCharCode(...bytes)) });
    }, ""],
    ["the unchanged record reads back", (r) => r, "secret"],
  ])("%s", async (_name, change, expected) => {
    const stored = change(await goodRecord());
    expect(await vaultFor().decryptPassword(stored)).toBe(expected);
  });

  test("a record written under one user agent reads as empty under another", async () => {
    const record = await vaultFor("Agent/1.0").encryptPassword("secret");
    expect(await vaultFor("Agent/2.0").decryptPassword(record)).toBe("");
    expect(await vaultFor("Agent/1.0").decryptPassword(record)).toBe("secret");
  });

  test("concurrent first requests derive the key once and a failed derivation stays failed", async () => {
    const digest = vi.fn(() => Promise.reject(new Error("no digest")));
    const broken = { subtle: { digest }, getRandomValues: nodeCrypto.getRandomValues.bind(nodeCrypto) } as unknown as Crypto;
    const vault = createPasswordVault(() => environment("A", broken));
    const results = await Promise.all([vault.encryptPassword("a"), vault.encryptPassword("b"), vault.decryptPassword(await goodRecord())]);
    expect(results).toEqual(["", "", ""]);
    expect(await vault.encryptPassword("c")).toBe("");
    expect(digest).toHaveBeenCalledTimes(1);
  });
});

describe("key material", () => {
  test("joins label, origin and user agent with bars", () => {
    expect(keyMaterialText({ keyLabel: "L", origin: "vantr://localhost", userAgent: "UA" })).toBe("L|vantr://localhost|UA");
  });

  test.each([
    [{ origin: "vantr://localhost", protocol: "vantr:", host: "localhost" }, "vantr://localhost"],
    [{ origin: "null", protocol: "vantr:", host: "localhost" }, "vantr://localhost"],
    [{ origin: "null", protocol: "about:", host: "" }, "tarnwick://no-origin.app"],
    [undefined, "tarnwick://no-origin.app"],
  ])("origin of %j is %s", (location, expected) => {
    expect(pageOrigin(location)).toBe(expected);
  });
});
