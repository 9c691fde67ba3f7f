// The sector's settings record: reading its lists, the local edits made on the control
// panel and the modules screen, and the payload sent on save. Every edit returns a new
// record and passes the members it does not know back unchanged.
import type { JsonRecord } from "../../model/records";
import { asList, asText, isRecord } from "../lenient";

export type FlagEntry = { name: string; enabled: boolean };
export type JavaEntry = { path: string; majorVersion: unknown; recommended: boolean; selected: boolean };
export type OptionalEntry = {
  name: string;
  enabled: boolean;
  visible: boolean;
  category: string;
  text: string;
  dependencies: string[];
};

const records = (value: unknown): JsonRecord[] => asList(value).filter(isRecord);

export function flagEntries(settings: JsonRecord): FlagEntry[] {
  return records(settings.flags).map((flag) => ({ name: asText(flag.name), enabled: flag.enabled === true }));
}

export function javaEntries(settings: JsonRecord): JavaEntry[] {
  return records(settings.javaVersions).map((java) => ({
    path: asText(java.path),
    majorVersion: java.majorVersion,
    recommended: java.recommended === true,
    selected: java.selected === true,
  }));
}

export function javaOptionLabel(java: JavaEntry): string {
  const name = `Java ${asText(java.majorVersion)}`;
  return java.recommended ? `${name} [РЕКОМЕНДОВАНО]` : name;
}

// The selector's value: the stored path, else the service's current choice, else empty.
export function selectedJava(settings: JsonRecord): string {
  return asText(settings.selectedJavaPath) || (javaEntries(settings).find((java) => java.selected)?.path ?? "");
}

export function categoryOf(optional: JsonRecord): string {
  return asText(optional.category) || "GLOBAL";
}

export function optionalEntries(settings: JsonRecord): OptionalEntry[] {
  return records(settings.optionals).map((optional) => ({
    name: asText(optional.name),
    enabled: optional.enabled === true,
    visible: optional.visible !== false,
    category: categoryOf(optional),
    text: asText(optional.info) || asText(optional.description),
    dependencies: asList(optional.dependencies).map(asText).filter((name) => name !== ""),
  }));
}

export type OptionalGroup = { category: string; entries: OptionalEntry[] };

// Visible optionals grouped by category, in the order each category first occurs.
export function optionalGroups(settings: JsonRecord): OptionalGroup[] {
  const groups = new Map<string, OptionalEntry[]>();
  for (const entry of optionalEntries(settings)) {
    if (!entry.visible) continue;
    const group = groups.get(entry.category) ?? [];
    group.push(entry);
    groups.set(entry.category, group);
  }
  return [...groups].map(([category, entries]) => ({ category, entries }));
}

// The screen's category: the chosen one while it still exists, else the first, else none.
export function effectiveCategory(groups: OptionalGroup[], chosen: string): string {
  return groups.some((group) => group.category === chosen) ? chosen : (groups[0]?.category ?? "");
}

export function withMemory(settings: JsonRecord, valueMb: unknown): JsonRecord {
  const value = Number(valueMb);
  return { ...settings, reservedMemoryMb: Number.isNaN(value) ? 0 : value };
}

export function withJava(settings: JsonRecord, path: string | null | undefined): JsonRecord {
  return { ...settings, selectedJavaPath: path ?? "" };
}

export function withFlag(settings: JsonRecord, name: string, on: boolean): JsonRecord {
  if (!Array.isArray(settings.flags)) return settings;
  const flags = settings.flags.map((flag) =>
    isRecord(flag) && flag.name === name ? { ...flag, enabled: on } : flag,
  );
  return { ...settings, flags };
}

// Switching an optional on also switches on, depth first, everything it depends on,
// hidden entries included; cycles end at names already visited. Switching off touches
// only that entry. With repeated names the last entry of that name is the one edited.
export function withOptional(settings: JsonRecord, name: string, on: boolean): JsonRecord {
  if (!Array.isArray(settings.optionals)) return settings;
  const optionals: unknown[] = settings.optionals.map((optional) => (isRecord(optional) ? { ...optional } : optional));
  const byName = new Map<string, JsonRecord>();
  for (const optional of optionals) {
    if (isRecord(optional) && typeof optional.name === "string") byName.set(optional.name, optional);
  }
  const target = byName.get(name);
  if (!target) return settings;
  target.enabled = on;
  if (on) {
    const visited = new Set<string>();
    const walk = (entry: JsonRecord) => {
      for (const dependency of asList(entry.dependencies)) {
        const dependencyName = asText(dependency);
        if (visited.has(dependencyName)) continue;
        visited.add(dependencyName);
        const required = byName.get(dependencyName);
        if (!required) continue;
        required.enabled = true;
        walk(required);
      }
    };
    walk(target);
  }
  return { ...settings, optionals };
}

const enabledNames = (value: unknown): string[] =>
  records(value)
    .filter((entry) => entry.enabled === true && typeof entry.name === "string")
    .map((entry) => entry.name as string);

// The whole edited record plus the names of the enabled flags and optionals, in order.
export function savePayload(settings: JsonRecord): JsonRecord {
  return {
    ...settings,
    enabledFlags: enabledNames(settings.flags),
    enabledOptionals: enabledNames(settings.optionals),
  };
}
