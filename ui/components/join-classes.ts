// Class-name joiner shared by every component: components pass their own classes
// first and the caller's className last.
export type ClassValue =
  | string
  | number
  | boolean
  | null
  | undefined
  | ClassValue[]
  | { [name: string]: unknown };

function collect(value: ClassValue, into: string[]): void {
  if (!value) return;
  if (typeof value === "string") {
    for (const name of value.split(/\s+/)) if (name) into.push(name);
  } else if (typeof value === "number") {
    into.push(String(value));
  } else if (Array.isArray(value)) {
    for (const item of value) collect(item, into);
  } else if (typeof value === "object") {
    for (const [key, on] of Object.entries(value)) if (on) collect(key, into);
  }
}

// Flattens strings, numbers, nested lists and {name: flag} objects into one
// space-separated list; a repeated name survives once, at its last position.
export function joinClasses(...values: ClassValue[]): string {
  const names: string[] = [];
  collect(values, names);
  const seen = new Set<string>();
  const kept: string[] = [];
  for (let i = names.length - 1; i >= 0; i -= 1) {
    if (seen.has(names[i])) continue;
    seen.add(names[i]);
    kept.push(names[i]);
  }
  return kept.reverse().join(" ");
}
