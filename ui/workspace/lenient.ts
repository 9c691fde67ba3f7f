// Lenient readers for records that come from the launcher runtime service: members are
// tried in a fixed order, a non-list counts as empty and an absent number as 0.
import type { JsonRecord } from "../model/records";

export function isRecord(value: unknown): value is JsonRecord {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

export function asRecord(value: unknown): JsonRecord {
  return isRecord(value) ? value : {};
}

export function asList(value: unknown): unknown[] {
  return Array.isArray(value) ? value : [];
}

// Reads a member path such as "version.original"; anything missing on the way is undefined.
export function member(record: unknown, path: string): unknown {
  let current: unknown = record;
  for (const key of path.split(".")) {
    if (!isRecord(current)) return undefined;
    current = current[key];
  }
  return current;
}

// The first member that is neither null nor absent (an empty string counts as present).
export function firstPresent(record: unknown, paths: readonly string[]): unknown {
  for (const path of paths) {
    const value = member(record, path);
    if (value !== null && value !== undefined) return value;
  }
  return undefined;
}

export function isEmptyValue(value: unknown): boolean {
  return value === null || value === undefined || value === "";
}

// The first member whose value is not null, absent or the empty string.
export function firstNonEmpty(record: unknown, paths: readonly string[]): unknown {
  for (const path of paths) {
    const value = member(record, path);
    if (!isEmptyValue(value)) return value;
  }
  return undefined;
}

export function asText(value: unknown): string {
  return isEmptyValue(value) ? "" : String(value);
}

// Absent or null counts as 0, numeric text is read as a number, anything else as 0.
export function asNumber(value: unknown): number {
  if (typeof value === "number") return Number.isFinite(value) ? value : 0;
  if (typeof value === "string" && value.trim() !== "") {
    const parsed = Number(value);
    return Number.isFinite(parsed) ? parsed : 0;
  }
  return 0;
}

// A list answer: a bare array of records, or an object whose `profiles` member is one.
export function listAnswer(answer: unknown): unknown[] {
  if (Array.isArray(answer)) return answer;
  if (isRecord(answer) && Array.isArray(answer.profiles)) return answer.profiles;
  return [];
}
