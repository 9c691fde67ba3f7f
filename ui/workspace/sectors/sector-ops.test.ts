// Loading the sector list and opening a sector over a fake root.
import { describe, expect, test } from "vitest";

import { deferred, fakeCommands, fakeRoot } from "../../tests/fake-root";
import { loadSectors, openSector } from "./sector-ops";

const SERVERS = [{ uuid: "a", title: "A" }, { uuid: "b", title: "B" }];

describe("loadSectors", () => {
  test.each([
    ["keeps a selection that is still listed", "b", SERVERS, "b"],
    ["falls back to the first when the selection is gone", "zz", SERVERS, "a"],
    ["takes the first without a selection", "", SERVERS, "a"],
    ["empties the selection for an empty list", "b", [], ""],
    ["reads an object with profiles", "", { profiles: SERVERS }, "a"],
  ])("%s", async (_case, selected, answer, expected) => {
    const root = fakeRoot({ selectedServerId: selected, error: "old", selectedServer: { id: "x" } as never });
    await loadSectors(root, fakeCommands({ fetchServers: answer }));
    expect(root.state).toMatchObject({ selectedServerId: expected, selectedServer: null, error: "" });
    expect(root.screens).toEqual(["serverSelect"]);
  });

  test("stores the entries in service order", async () => {
    const root = fakeRoot();
    await loadSectors(root, fakeCommands({ fetchServers: [{ uuid: "z" }, { title: "no id" }, { uuid: "a" }] }));
    expect(root.state.servers.map((server) => server.id)).toEqual(["z", "a"]);
  });

  test("a failed fetch shows the registry with the link failure", async () => {
    const root = fakeRoot({ servers: [], selectedServerId: "b" });
    await loadSectors(root, fakeCommands({ fetchServers: new Error("rest request failed: refused") }));
    expect(root.state.error).toBe("Сбой связи с сектором");
    expect(root.state.selectedServerId).toBe("b");
    expect(root.screens).toEqual(["profiles"]);
  });
});

describe("openSector", () => {
  test("fetches by id and opens the cockpit", async () => {
    const root = fakeRoot({ screen: "serverSelect" });
    const api = fakeCommands({ getServerByUuid: { uuid: "b", title: "B" } });
    await openSector(root, api, "b");
    expect(api.getServerByUuid).toHaveBeenCalledWith("b");
    expect(root.state.selectedServerId).toBe("b");
    expect(root.state.selectedServer?.title).toBe("B");
    expect(root.screens).toEqual(["serverDetails"]);
  });

  test.each([[null], [{ title: "no id" }]])("an answer %j opens the cockpit with no sector", async (answer) => {
    const root = fakeRoot({ selectedServer: { id: "old" } as never });
    await openSector(root, fakeCommands({ getServerByUuid: answer }), "b");
    expect(root.state.selectedServer).toBeNull();
    expect(root.screens).toEqual(["serverDetails"]);
  });

  test("an empty id does nothing", async () => {
    const root = fakeRoot({ selectedServerId: "a" });
    const api = fakeCommands({});
    await openSector(root, api, "");
    expect(api.getServerByUuid).not.toHaveBeenCalled();
    expect(root.state.selectedServerId).toBe("a");
  });

  test("a failure stays on the list with the link failure", async () => {
    const root = fakeRoot({ screen: "serverSelect" });
    await openSector(root, fakeCommands({ getServerByUuid: new Error("rest response failed: 500") }), "b");
    expect(root.state.error).toBe("Сбой связи с сектором");
    expect(root.screens).toEqual([]);
  });

  test("the answer of an earlier open that arrives after a later one is dropped", async () => {
    const slow = deferred();
    const answers: Record<string, Promise<unknown>> = { a: slow.promise, b: Promise.resolve({ uuid: "b" }) };
    const root = fakeRoot();
    const api = fakeCommands({});
    api.getServerByUuid.mockImplementation((id: unknown) => answers[String(id)]);
    const first = openSector(root, api, "a");
    await openSector(root, api, "b");
    slow.resolve({ uuid: "a" });
    await first;
    expect(root.state.selectedServer?.id).toBe("b");
    expect(root.screens).toEqual(["serverDetails"]);
  });

  // A plain click on another route while the answer is on its way moves the selection.
  test.each([
    ["an answer", { uuid: "a", title: "A" }],
    ["a failure", new Error("rest response failed: 500")],
  ])("%s for a sector no longer selected is dropped and the list stays", async (_case, answer) => {
    const slow = deferred();
    const root = fakeRoot({ screen: "serverSelect", selectedServer: null });
    const api = fakeCommands({ getServerByUuid: () => slow.promise });
    const open = openSector(root, api, "a");
    root.set({ selectedServerId: "b" });
    if (answer instanceof Error) slow.reject(answer.message);
    else slow.resolve(answer);
    await open;
    expect(root.state).toMatchObject({ screen: "serverSelect", selectedServerId: "b", selectedServer: null, error: "" });
    expect(root.screens).toEqual([]);
  });
});
