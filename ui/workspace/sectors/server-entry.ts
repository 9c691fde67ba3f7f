// Turns the service's sector records into server entries, and the texts every sector
// view derives from an entry (fact block, route line, description).
import type { JsonRecord, ServerEntry } from "../../model/records";
import { asText, firstPresent, isEmptyValue, isRecord, listAnswer, member } from "../lenient";

const ID_MEMBERS = ["uuid", "UUID", "id", "name"] as const;
const VERSION_MEMBERS = [
  "minecraftVersion",
  "version.original",
  "version",
  "properties.minecraftVersion",
  "properties.version",
] as const;
const END_MEMBERS = ["end_size", "end_world_size", "the_end_size", "end"] as const;

// Only text and numbers can name a version; an object under `version` is its long form.
function firstNonEmptyScalar(record: unknown, paths: readonly string[]): string {
  for (const path of paths) {
    const value = member(record, path);
    if ((typeof value === "string" || typeof value === "number") && value !== "") return String(value);
  }
  return "";
}

function imageOf(record: JsonRecord, name: string): string {
  return asText(firstPresent(record, [`properties.${name}`, name]));
}

// Null for a record without any id member: such records are dropped.
export function readServerEntry(record: unknown): ServerEntry | null {
  if (!isRecord(record)) return null;
  const id = firstPresent(record, ID_MEMBERS);
  if (id === undefined) return null;
  const idText = String(id);
  const entry: ServerEntry = {
    id: idText,
    title: asText(record.title) || idText,
    version: firstNonEmptyScalar(record, VERSION_MEMBERS) || "Unknown",
    card_image: imageOf(record, "card_image"),
    page_image: imageOf(record, "page_image"),
    raw: record,
  };
  if (isRecord(record.fullinfo)) entry.full_info = record.fullinfo;
  if (record.info !== undefined && record.info !== null) entry.description = String(record.info);
  return entry;
}

export function readServerList(answer: unknown): ServerEntry[] {
  return listAnswer(answer)
    .map(readServerEntry)
    .filter((entry): entry is ServerEntry => entry !== null);
}

// The answer for one sector, read as a list of one record.
export function readSingleServer(answer: unknown): ServerEntry | null {
  return readServerList([answer])[0] ?? null;
}

export type Fact = { label: string; value: string };

const NO_VALUE = "—";

function factValue(value: unknown): string {
  if (isEmptyValue(value) || value === 0 || value === "0") return NO_VALUE;
  return String(value);
}

export function factBlock(entry: ServerEntry): Fact[] {
  const info = entry.full_info ?? {};
  const end = END_MEMBERS.map((name) => info[name]).find((value) => !isEmptyValue(value));
  return [
    { label: "Версия", value: factValue(entry.version) },
    { label: "Тип", value: factValue(isEmptyValue(info.type) ? "survival" : info.type) },
    { label: "Мир", value: factValue(info.world_size) },
    { label: "Nether", value: factValue(info.nether_size) },
    { label: "END", value: factValue(end) },
  ];
}

export function routeLine(entry: ServerEntry): string {
  const origin = entry.title === "Breasts" ? "внешний" : "Тарнвик";
  return `${entry.version} · ${origin}`;
}

export function sectorDescription(entry: ServerEntry, fallback: string): string {
  return asText(entry.description) || asText(entry.full_info?.description) || fallback;
}

export function sectorPicture(entry: ServerEntry): string {
  return entry.page_image || entry.card_image;
}

// The sector list's highlighted route: the selected one, else the first.
export function highlightedServer(servers: ServerEntry[], selectedId: string): ServerEntry | null {
  return servers.find((server) => server.id === selectedId) ?? servers[0] ?? null;
}
