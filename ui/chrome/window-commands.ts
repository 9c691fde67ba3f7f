// The window commands of the title bar; their failures are ignored.
import { windowCommands } from "../ipc/window";

const ignore = () => undefined;

export const minimizeWindow = () => windowCommands.minimize().catch(ignore);
export const closeWindow = () => windowCommands.close().catch(ignore);
export const startWindowDrag = () => windowCommands.startDragging().catch(ignore);

export const NO_DRAG_SELECTOR = "button, input, select, textarea, a, [role='menu']";

// A main-button press on the bare title bar (not on a control or the menu) moves the window.
export function shouldStartDrag(event: { button: number; target: EventTarget | null }): boolean {
  if (event.button !== 0) return false;
  const target = event.target;
  return !(target instanceof Element && target.closest(NO_DRAG_SELECTOR));
}
