// The remembered password with the desktop keyring: the keyring's state per page load,
// and the record versions the store writes and reads, against an in-memory keyring that
// answers like the native commands.
import { webcrypto } from "node:crypto";
import { beforeEach, describe, expect, test } from "vitest";

import type { KeyringCommands } from "../ipc/keyring";
import { createKeyringVault, nextKeyringCall, readKeyringAnswer, type KeyringState } from "./keyring-vault";
import { StorageKeys } from "./local-store";
import { createPasswordVault, type VaultEnvironment } from "./password-record";
import { loadRememberState, saveRememberState } from "./remember-state";

const nodeCrypto = webcrypto as unknown as Crypto;
const environment = (): VaultEnvironment => ({
  crypto: nodeCrypto,
  keyLabel: "x".repeat(47),
  origin: "vantr://localhost",
  userAgent: "Agent/1.0",
});
const derivedVault = () => createPasswordVault(environment);

const KEY_A = btoa(String.fromCharCode(...new Uint8Array(32).fill(7)));
const V1 = /^\{"v":1,"alg":"AES-GCM","iv":"[A-Za-z0-9+/]{16}","data":"[A-Za-z0-9+/]+={0,2}"\}$/;
const V2 = /^\{"v":2,"alg":"AES-GCM","iv":"[A-Za-z0-9+/]{16}","data":"[A-Za-z0-9+/]+={0,2}"\}$/;

// A keyring that answers like keyring_*_vault_key: "present" keeps one key, "absent"
// rejects every call as the native side does for a missing, locked or silent keyring.
class FakeKeyring {
  kept: string | null = null;
  calls: string[] = [];
  constructor(public mode: "present" | "absent" = "present") {}

  private answer<T>(name: string, value: () => T): Promise<T> {
    this.calls.push(name);
    if (this.mode === "absent") return Promise.reject("keyring unavailable: the keyring is locked");
    return Promise.resolve(value());
  }

  readonly commands: KeyringCommands = {
    loadVaultKey: () => this.answer("load", () => ({ vaultKey: this.kept })),
    createVaultKey: () =>
      this.answer("create", () => {
        this.kept = btoa(String.fromCharCode(...nodeCrypto.getRandomValues(new Uint8Array(32))));
        return { vaultKey: this.kept };
      }),
    forgetVaultKey: () =>
      this.answer("forget", () => {
        this.kept = null;
        return null;
      }),
  };

  vault() {
    return createKeyringVault(this.commands, () => nodeCrypto);
  }
}

// Opens a version-2 record with the key text the keyring keeps, independently of the store.
async function openV2(record: string, keyText: string): Promise<string> {
  const { iv, data } = JSON.parse(record) as { iv: string; data: string };
  const bytes = (text: string) => Uint8Array.from(atob(text), (c) => c.charCodeAt(0));
  const key = await nodeCrypto.subtle.importKey("raw", bytes(keyText), "AES-GCM", false, ["decrypt"]);
  return new TextDecoder().decode(await nodeCrypto.subtle.decrypt({ name: "AES-GCM", iv: bytes(iv) }, key, bytes(data)));
}

const stored = () => localStorage.getItem(StorageKeys.password);
const ON = { remember: true, login: "Gravik", password: "пароль-42", methodName: "std" };
const OFF = { ...ON, remember: false };

beforeEach(() => localStorage.clear());

describe("nextKeyringCall", () => {
  test.each<[KeyringState["kind"], "read" | "ensure" | "forget", string | null]>([
    ["unknown", "read", "load"],
    ["unknown", "ensure", "load"],
    ["unknown", "forget", "forget"],
    ["empty", "read", null],
    ["empty", "ensure", "create"],
    ["empty", "forget", null],
    ["holding", "read", null],
    ["holding", "ensure", null],
    ["holding", "forget", "forget"],
    ["absent", "read", null],
    ["absent", "ensure", null],
    ["absent", "forget", null],
  ])("%s, %s: %s", (state, wish, call) => {
    expect(nextKeyringCall(state, wish)).toBe(call);
  });
});

describe("readKeyringAnswer", () => {
  test.each<[string, "load" | "create" | "forget", unknown, unknown]>([
    ["a kept key", "load", { vaultKey: KEY_A }, { failed: false, keyText: KEY_A }],
    ["no key kept", "load", { vaultKey: null }, { failed: false, keyText: null }],
    ["a created key", "create", { vaultKey: KEY_A }, { failed: false, keyText: KEY_A }],
    ["a creation without a key", "create", { vaultKey: null }, { failed: true }],
    ["a key of 31 bytes", "load", { vaultKey: btoa("k".repeat(31)) }, { failed: true }],
    ["a key that is no text", "load", { vaultKey: 42 }, { failed: true }],
    ["null (a host without the command)", "load", null, { failed: true }],
    ["an object without the member", "load", {}, { failed: true }],
    ["a removal", "forget", null, { failed: false, keyText: null }],
  ])("%s", (_name, call, answer, expected) => {
    expect(readKeyringAnswer(call, answer)).toEqual(expected);
  });
});

describe("keyring vault", () => {
  test("asks the keyring once per page load and creates a key only when none is kept", async () => {
    const keyring = new FakeKeyring();
    const vault = keyring.vault();
    expect((await vault.read()).kind).toBe("empty");
    expect(await vault.read()).toEqual({ kind: "empty" });
    const [first, second] = await Promise.all([vault.ensure(), vault.ensure()]);
    expect(first).not.toBeNull();
    expect(second).toBe(first);
    expect(keyring.calls).toEqual(["load", "create"]);
  });

  test("a key kept from an earlier start is loaded, not replaced", async () => {
    const keyring = new FakeKeyring();
    keyring.kept = KEY_A;
    expect(await keyring.vault().ensure()).not.toBeNull();
    expect(keyring.calls).toEqual(["load"]);
    expect(keyring.kept).toBe(KEY_A);
  });

  test("an absent keyring is asked once, then left alone for the page load", async () => {
    const keyring = new FakeKeyring("absent");
    const vault = keyring.vault();
    expect(await vault.ensure()).toBeNull();
    expect(await vault.read()).toEqual({ kind: "absent" });
    await vault.forget();
    expect(await vault.ensure()).toBeNull();
    expect(keyring.calls).toEqual(["load"]);
  });

  test("a removal asked for during a creation runs after it, so no key is left", async () => {
    const keyring = new FakeKeyring();
    const vault = keyring.vault();
    const created = vault.ensure();
    const forgotten = vault.forget();
    await Promise.all([created, forgotten]);
    expect(keyring.calls).toEqual(["load", "create", "forget"]);
    expect(keyring.kept).toBeNull();
  });
});

describe("remember state with the keyring", () => {
  test("a present keyring: the record is version 2, opens with the kept key, and not with the derived one", async () => {
    const keyring = new FakeKeyring();
    await saveRememberState(ON, derivedVault(), keyring.vault());
    const record = stored()!;
    expect(record).toMatch(V2);
    expect(await openV2(record, keyring.kept!)).toBe(ON.password);
    expect(await derivedVault().decryptPassword(record)).toBe("");
    // The next start: a new page load asks the keyring again.
    expect(await loadRememberState(derivedVault(), keyring.vault())).toEqual(ON);
  });

  test("an absent keyring: today's version-1 record, which the derived key opens", async () => {
    const keyring = new FakeKeyring("absent");
    await saveRememberState(ON, derivedVault(), keyring.vault());
    expect(stored()).toMatch(V1);
    expect(await derivedVault().decryptPassword(stored()!)).toBe(ON.password);
    expect(await loadRememberState(derivedVault(), keyring.vault())).toEqual(ON);
  });

  test("a version-1 record is read and moves to the keyring on the next save once it answers", async () => {
    await saveRememberState(ON, derivedVault(), new FakeKeyring("absent").vault());
    expect(stored()).toMatch(V1);
    const keyring = new FakeKeyring();
    const vault = keyring.vault();
    const loaded = await loadRememberState(derivedVault(), vault);
    expect(loaded).toEqual(ON);
    expect(keyring.calls).toEqual([]);
    await saveRememberState(loaded, derivedVault(), vault);
    expect(stored()).toMatch(V2);
    expect(await openV2(stored()!, keyring.kept!)).toBe(ON.password);
  });

  test("switching remembering off removes the record and the kept key", async () => {
    const keyring = new FakeKeyring();
    const vault = keyring.vault();
    await saveRememberState(ON, derivedVault(), vault);
    await saveRememberState(OFF, derivedVault(), vault);
    await vault.forget(); // waits for the removal the save queued
    expect(stored()).toBeNull();
    expect(keyring.kept).toBeNull();
  });

  test("switching off at the next start removes a key kept from before", async () => {
    const keyring = new FakeKeyring();
    keyring.kept = KEY_A;
    const vault = keyring.vault();
    await saveRememberState(OFF, derivedVault(), vault);
    await vault.forget();
    expect(keyring.calls).toEqual(["forget"]);
    expect(keyring.kept).toBeNull();
  });

  test("switching off while the first save still creates the key leaves neither key nor record", async () => {
    const keyring = new FakeKeyring();
    const vault = keyring.vault();
    const on = saveRememberState(ON, derivedVault(), vault);
    const off = saveRememberState(OFF, derivedVault(), vault);
    await Promise.all([on, off]);
    await vault.forget();
    expect(stored()).toBeNull();
    expect(keyring.kept).toBeNull();
  });

  test("a version-2 record read while the keyring is absent is kept until a password is typed", async () => {
    const present = new FakeKeyring();
    await saveRememberState(ON, derivedVault(), present.vault());
    const record = stored()!;
    const absent = new FakeKeyring("absent");
    const vault = absent.vault();
    const loaded = await loadRememberState(derivedVault(), vault);
    expect(loaded).toEqual({ ...ON, password: "" });
    await saveRememberState(loaded, derivedVault(), vault);
    expect(stored()).toBe(record);
    await saveRememberState({ ...loaded, password: "новый" }, derivedVault(), vault);
    expect(stored()).toMatch(V1);
    expect(await derivedVault().decryptPassword(stored()!)).toBe("новый");
  });

  test("a version-2 record whose key the player removed from the keyring reads as empty and goes on the next save", async () => {
    const keyring = new FakeKeyring();
    await saveRememberState(ON, derivedVault(), keyring.vault());
    keyring.kept = null;
    const vault = keyring.vault();
    const loaded = await loadRememberState(derivedVault(), vault);
    expect(loaded.password).toBe("");
    await saveRememberState(loaded, derivedVault(), vault);
    expect(stored()).toBeNull();
  });

  test("a version-2 record under a different key reads as empty", async () => {
    const keyring = new FakeKeyring();
    await saveRememberState(ON, derivedVault(), keyring.vault());
    keyring.kept = KEY_A;
    expect((await loadRememberState(derivedVault(), keyring.vault())).password).toBe("");
  });
});
