// The global Escape key: it follows the screen table's Escape column, except inside
// fields and the open menu.
import type { RootState } from "../model/root-state";
import { SCREEN_TABLE, type ScreenWay } from "../model/screens";

export type EscapeAction = ScreenWay;

export const ESCAPE_EXEMPT_SELECTOR = "input, select, textarea, [role='menu']";

export type EscapeEvent = { key: string; target: EventTarget | null; preventDefault(): void };

type EscapeView = Pick<RootState, "screen" | "servers" | "profiles" | "selectedProfileId">;

// Returns the action to run for a key-down, after suppressing its default; null when
// the key is not Escape, the target is a field or the menu, or the screen has none.
export function escapeForKey(event: EscapeEvent, state: EscapeView): EscapeAction {
  if (event.key !== "Escape") return null;
  const target = event.target;
  if (target instanceof Element && target.closest(ESCAPE_EXEMPT_SELECTOR)) return null;
  const action = SCREEN_TABLE[state.screen].escape(state);
  if (action) event.preventDefault();
  return action;
}
