// The global Escape key: what it does on each screen, and where it is ignored.
import type { RootState } from "./root-state";
import type { Screen } from "./screens";

export type EscapeAction = { kind: "open"; scene: Screen } | { kind: "returnToLogin" } | null;

export const ESCAPE_EXEMPT_SELECTOR = "input, select, textarea, [role='menu']";

export function escapeAction(state: Pick<RootState, "scene" | "servers">): EscapeAction {
  switch (state.scene) {
    case "profiles":
      return { kind: "returnToLogin" };
    case "serverSelect":
      return { kind: "open", scene: "profiles" };
    case "serverDetails":
      return state.servers.length > 1 ? { kind: "open", scene: "serverSelect" } : null;
    case "serverSettings":
      return { kind: "open", scene: "serverDetails" };
    case "serverOptionals":
      return { kind: "open", scene: "serverSettings" };
    case "download":
    case "debug":
      return { kind: "open", scene: "serverDetails" };
    default:
      return null;
  }
}

export type EscapeEvent = { key: string; target: EventTarget | null; preventDefault(): void };

// Returns the action to run for a key-down, after suppressing its default; null when
// the key is not Escape, the target is a field or the menu, or the screen has none.
export function escapeForKey(event: EscapeEvent, state: Pick<RootState, "scene" | "servers">): EscapeAction {
  if (event.key !== "Escape") return null;
  const target = event.target;
  if (target instanceof Element && target.closest(ESCAPE_EXEMPT_SELECTOR)) return null;
  const action = escapeAction(state);
  if (action) event.preventDefault();
  return action;
}
