// Sector list and cockpit operations over the root.
import type { Commands } from "../../ipc/commands";
import type { RootPort } from "../../model/root-state";
import { readServerList, readSingleServer } from "./server-entry";

export const SECTOR_LINK_FAILURE = "Сбой связи с сектором";

// Fetches and stores the sector list and shows the sector list screen; on failure shows
// the registry with the link failure text.
export async function loadSectors(port: RootPort, api: Commands): Promise<void> {
  port.set({ error: "" });
  let servers;
  try {
    servers = readServerList(await api.fetchServers());
  } catch {
    port.set({ error: SECTOR_LINK_FAILURE });
    port.openScreen("profiles");
    return;
  }
  const keep = servers.some((server) => server.id === port.get().selectedServerId);
  port.set({
    servers,
    selectedServer: null,
    selectedServerId: keep ? port.get().selectedServerId : (servers[0]?.id ?? ""),
  });
  port.openScreen("serverSelect");
}

// Fetches one sector by id and opens its cockpit. The answer, or its failure, is dropped
// when the selected sector changed while it was on its way: either a later open of
// another sector overtook it, or the user simply clicked another route on the list. The
// cockpit, the launch and the settings all address `selectedServerId`, so opening the
// cockpit of the sector asked for first would show one sector while every action went to
// another. The list stays shown with the new route highlighted, and "Продолжить" opens it.
export async function openSector(port: RootPort, api: Commands, id: string): Promise<void> {
  if (id === "") return;
  port.set({ selectedServerId: id });
  let server;
  try {
    server = readSingleServer(await api.getServerByUuid(id));
  } catch {
    if (port.get().selectedServerId === id) port.set({ error: SECTOR_LINK_FAILURE });
    return;
  }
  if (port.get().selectedServerId !== id) return;
  port.set({ selectedServer: server });
  port.openScreen("serverDetails");
}
