// Keyboard steps of the profile menu: arrows move with wrap-around (the first item
// when none has focus), Escape closes.
export type MenuStep = { kind: "focus"; index: number } | { kind: "close" } | null;

export function menuKeyStep(key: string, focused: number, count: number): MenuStep {
  if (key === "Escape") return { kind: "close" };
  if (count === 0) return null;
  if (key === "ArrowDown") return { kind: "focus", index: focused < 0 ? 0 : (focused + 1) % count };
  if (key === "ArrowUp") return { kind: "focus", index: focused < 0 ? 0 : (focused - 1 + count) % count };
  return null;
}

export function opensMenu(key: string): boolean {
  return key === "ArrowDown" || key === "ArrowUp";
}
