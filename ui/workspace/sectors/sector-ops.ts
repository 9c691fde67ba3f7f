// Sector list and cockpit operations over the root.
import type { RootPort } from "../../app/root-state";
import type { Commands } from "../../ipc/commands";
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
    port.openScene("profiles");
    return;
  }
  const keep = servers.some((server) => server.id === port.get().selectedServerId);
  port.set({
    servers,
    selectedServer: null,
    selectedServerId: keep ? port.get().selectedServerId : (servers[0]?.id ?? ""),
  });
  port.openScene("serverSelect");
}

// Fetches one sector by id and opens its cockpit. An answer for a sector that is no
// longer the selected one (a later open overtook it) is dropped.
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
  port.openScene("serverDetails");
}
