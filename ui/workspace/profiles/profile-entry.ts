// Turns the service's player profile records into profile entries.
import type { ProfileEntry } from "../../model/records";
import { asText, firstNonEmpty, firstPresent, isRecord, listAnswer } from "../lenient";

const ID_MEMBERS = ["id", "uuid", "UUID", "name"] as const;
const TITLE_MEMBERS = ["display_name", "displayName", "name"] as const;

// Null for a record without any id member: such records are dropped.
export function readProfileEntry(record: unknown): ProfileEntry | null {
  if (!isRecord(record)) return null;
  const id = firstPresent(record, ID_MEMBERS);
  if (id === undefined) return null;
  const idText = String(id);
  const title = asText(firstNonEmpty(record, TITLE_MEMBERS)) || idText;
  return { id: idText, title, raw: record };
}

export function readProfileList(answer: unknown): ProfileEntry[] {
  return listAnswer(answer)
    .map(readProfileEntry)
    .filter((entry): entry is ProfileEntry => entry !== null);
}

export function shortId(id: string): string {
  return id === "" ? "00000000" : id.slice(0, 8).toUpperCase();
}

export function profileSkin(entry: ProfileEntry | null | undefined): string {
  return asText(entry?.raw.skin);
}

export function profileCape(entry: ProfileEntry | null | undefined): string {
  return asText(entry?.raw.cloakUrl);
}
