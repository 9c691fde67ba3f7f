// The demo world tarnwick-devservice starts with (devservice/data): its accounts with their
// profiles, and its sectors, as the scenarios and the bench find them in the window.
import { readFileSync } from "node:fs";
import path from "node:path";

export const WORLD_DIR = path.join(import.meta.dirname, "..", "..", "devservice", "data");

export const WORLD = JSON.parse(readFileSync(path.join(WORLD_DIR, "world.json"), "utf8"));

// The account the scenarios sign in with: two profiles, so the registry waits for a choice.
export const DEMO = WORLD.users.find((user) => user.login === "demo");

export function sectorTitled(title) {
  return WORLD.sectors.find((sector) => sector.title === title);
}
