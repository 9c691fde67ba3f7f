// Sign-in method records as the gate shows them.
export type MethodRecord = { name?: unknown; displayName?: unknown; visible?: unknown };

export function visibleMethods(methods: unknown): MethodRecord[] {
  if (!Array.isArray(methods)) return [];
  return methods.filter(
    (method): method is MethodRecord => typeof method === "object" && method !== null && (method as MethodRecord).visible !== false,
  );
}

export function methodValue(method: MethodRecord): string {
  return method.name === undefined || method.name === null ? "" : String(method.name);
}

export function methodText(method: MethodRecord): string {
  return method.displayName ? String(method.displayName) : methodValue(method);
}
