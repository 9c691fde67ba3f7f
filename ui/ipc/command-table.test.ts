// The wrappers against the native command table (command-table.json, written by
// `tarnwick-bridge --describe`; the native unit test command_table_test keeps it equal to
// the table). Every wrapper is called and what it sends is checked: the command's name,
// its row's target, and the members of its `payload` (or, for the opener, of the argument
// object itself) with their types.
import { afterEach, beforeEach, describe, expect, test } from "vitest";

import { installScriptedChannel, type RecordedCall } from "../tests/scripted-channel";
import table from "./command-table.json";
import { commands, type Commands } from "./commands";
import { keyringCommands, type KeyringCommands } from "./keyring";
import { openUrl } from "./open-url";
import { windowCommands, type WindowCommands } from "./window";

type Member = { name: string; type: "text" | "boolean" | "any"; required: boolean };
type Target = "service" | "window" | "keyring" | "opener";
type Row = { name: string; target: Target; caller: "any" | "app"; payload: Member[] | null; arguments?: Member[] };
const rows = table as Row[];

// Each wrapper's calls: one with every argument it takes, one with the fewest.
const calls: { [K in keyof Commands]: Parameters<Commands[K]>[] } = {
  loginInit: [[]],
  getMethods: [[]],
  selectMethod: [["std"]],
  tryAuthorize: [[], ["token"]],
  setRemember: [[true], [0]],
  userExit: [[]],
  authorize: [["u", "p"], ["u", "p", "m"]],
  getProfilesByUuid: [["u-1"], [7]],
  getCurrentUserProfiles: [[]],
  fetchServers: [[]],
  getServerByUuid: [["s-1"], [undefined]],
  getServerSettings: [["s-1"]],
  saveServerSettings: [["s-1", { memory: 4096 }], ["s-1", null]],
  launchMinecraft: [["s-1"], ["s-1", 9, "Grav"]],
  getLaunchState: [[], ["7"]],
  getRuntimeSettings: [[]],
  saveRuntimeSettings: [[], [{ debugEnabled: true, closeAfterLaunch: false }]],
  terminateLaunch: [[]],
};

// The page reads the signed-in user's profiles through login_get_current_user_profiles and
// never sends this one; it has no wrapper.
const notSentByThePage = ["login_fetch_profiles"];

let channelCalls: RecordedCall[];

beforeEach(() => {
  channelCalls = installScriptedChannel({});
});
afterEach(() => {
  delete (window as unknown as { __VANTR_INTERNALS__?: unknown }).__VANTR_INTERNALS__;
});

// How a sent member breaks its row's declaration, or null when it keeps it.
function memberFault(member: Member, sent: Record<string, unknown>): string | null {
  if (!(member.name in sent) || sent[member.name] === undefined) {
    return member.required ? `missing ${member.name}` : null;
  }
  const value = sent[member.name];
  if (value === null) return member.required && member.type !== "any" ? `${member.name} is null` : null;
  if (member.type === "text" && typeof value !== "string") return `${member.name} is not text`;
  if (member.type === "boolean" && typeof value !== "boolean") return `${member.name} is not a boolean`;
  return null;
}

// What one call sends: the command's name and its arguments.
async function sent(wrapper: keyof Commands, args: unknown[]) {
  return sentBy(commands[wrapper] as (...a: unknown[]) => Promise<unknown>, args);
}

async function sentBy(call: (...a: unknown[]) => Promise<unknown>, args: unknown[]) {
  const before = channelCalls.length;
  await call(...args);
  expect(channelCalls).toHaveLength(before + 1);
  const { cmd, args: sentArgs } = channelCalls[before];
  return { name: cmd, args: JSON.parse(JSON.stringify(sentArgs)) as Record<string, unknown> };
}

// The host's commands: the window's, the keyring's and the opener's, each wrapper with the
// target its row must name and its calls.
type HostWrapper = { wrapper: string; target: Target; call: (...a: unknown[]) => Promise<unknown>; calls: unknown[][] };
const windowCalls: { [K in keyof WindowCommands]: HostWrapper } = {
  minimize: { wrapper: "windowCommands.minimize", target: "window", call: windowCommands.minimize, calls: [[]] },
  close: { wrapper: "windowCommands.close", target: "window", call: windowCommands.close, calls: [[]] },
  startDragging: { wrapper: "windowCommands.startDragging", target: "window", call: windowCommands.startDragging, calls: [[]] },
};
const keyringCalls: { [K in keyof KeyringCommands]: HostWrapper } = {
  loadVaultKey: { wrapper: "keyringCommands.loadVaultKey", target: "keyring", call: keyringCommands.loadVaultKey, calls: [[]] },
  createVaultKey: { wrapper: "keyringCommands.createVaultKey", target: "keyring", call: keyringCommands.createVaultKey, calls: [[]] },
  forgetVaultKey: { wrapper: "keyringCommands.forgetVaultKey", target: "keyring", call: keyringCommands.forgetVaultKey, calls: [[]] },
};
const hostWrappers: HostWrapper[] = [
  ...Object.values(windowCalls),
  ...Object.values(keyringCalls),
  {
    wrapper: "openUrl",
    target: "opener",
    call: openUrl as (...a: unknown[]) => Promise<unknown>,
    calls: [["https://a.example/"], ["https://a.example/", "firefox"]],
  },
];

describe("command wrappers against the native command table", () => {
  test("every row names one of the targets the wrappers know, under a name of its own", () => {
    const targets: Target[] = ["service", "window", "keyring", "opener"];
    expect(rows.filter((row) => !targets.includes(row.target)).map((row) => row.name)).toEqual([]);
    expect(new Set(rows.map((row) => row.name)).size).toBe(rows.length);
  });

  test("every host wrapper is called here, and together they send each host command once", async () => {
    expect(Object.keys(windowCalls).sort()).toEqual(Object.keys(windowCommands).sort());
    expect(Object.keys(keyringCalls).sort()).toEqual(Object.keys(keyringCommands).sort());
    const names: string[] = [];
    for (const host of hostWrappers) names.push((await sentBy(host.call, host.calls[0])).name);
    const hostRows = rows.filter((row) => row.target !== "service").map((row) => row.name);
    expect(names.sort()).toEqual(hostRows.sort());
  });

  test.each(hostWrappers.map((host) => [host.wrapper, host] as const))(
    "%s sends a command of its target with what the row reads",
    async (_name, host) => {
      for (const args of host.calls) {
        const call = await sentBy(host.call, args);
        const row = rows.find((candidate) => candidate.name === call.name);
        expect(row, call.name).toBeDefined();
        expect(row?.target).toBe(host.target);
        if (!row?.arguments) {
          expect(row?.payload).toBeNull();
          expect(call.args).toEqual({});
          continue;
        }
        const declared = row.arguments.map((member) => member.name);
        expect(Object.keys(call.args).filter((name) => !declared.includes(name))).toEqual([]);
        const faults = row.arguments.map((member) => memberFault(member, call.args)).filter(Boolean);
        expect(faults, `${host.wrapper}(${JSON.stringify(args)})`).toEqual([]);
      }
    },
  );

  test("every wrapper is called here, and the wrappers cover each command the page sends once", async () => {
    expect(Object.keys(calls).sort()).toEqual(Object.keys(commands).sort());
    const names: string[] = [];
    for (const wrapper of Object.keys(commands) as (keyof Commands)[]) {
      names.push((await sent(wrapper, calls[wrapper][0])).name);
    }
    const serviceRows = rows.filter((row) => row.target === "service").map((row) => row.name);
    expect([...names, ...notSentByThePage].sort()).toEqual(serviceRows.sort());
  });

  test.each(Object.keys(calls) as (keyof Commands)[])("%s sends what its command reads", async (wrapper) => {
    for (const args of calls[wrapper]) {
      const call = await sent(wrapper, args);
      const row = rows.find((candidate) => candidate.name === call.name);
      expect(row, call.name).toBeDefined();
      expect(row?.target).toBe("service");
      if (!row?.payload) {
        // A command without input ignores its arguments; the wrapper sends none.
        expect(call.args).toEqual({});
        continue;
      }
      expect(Object.keys(call.args)).toEqual(["payload"]);
      const payload = call.args.payload as Record<string, unknown>;
      expect(typeof payload === "object" && payload !== null && !Array.isArray(payload)).toBe(true);
      // No member the command does not read (it would be ignored without a word).
      const declared = row.payload.map((member) => member.name);
      expect(Object.keys(payload).filter((name) => !declared.includes(name))).toEqual([]);
      const faults = row.payload.map((member) => memberFault(member, payload)).filter(Boolean);
      expect(faults, `${wrapper}(${JSON.stringify(args)})`).toEqual([]);
    }
  });

  test("the check catches a payload that breaks its row", () => {
    const remember: Member = { name: "remember", type: "boolean", required: true };
    expect(memberFault(remember, {})).toBe("missing remember");
    expect(memberFault(remember, { remember: "yes" })).toBe("remember is not a boolean");
    expect(memberFault(remember, { remember: null })).toBe("remember is null");
    const settings: Member = { name: "settings", type: "any", required: true };
    expect(memberFault(settings, { settings: null })).toBeNull();
    const profile: Member = { name: "playerProfileId", type: "text", required: false };
    expect(memberFault(profile, { playerProfileId: 9 })).toBe("playerProfileId is not text");
    expect(memberFault(profile, {})).toBeNull();
  });
});
