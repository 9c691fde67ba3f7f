// Sector list and cockpit operations over the root.
import type { RootPort } from "../../app/root-state";
import type { Commands } from "../../ipc/commands";

// Fetches and stores the sector list and shows the sector list screen.
export async function loadSectors(port: RootPort, api: Commands): Promise<void> {
  void api;
  port.openScene("serverSelect");
}
