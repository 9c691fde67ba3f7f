// The window commands of the title bar: minimise, close (the first close starts the exit
// work) and a move with the pointer. None takes input; each answers null.
import { invokeCommand } from "./invoke";

export const windowCommands = {
  minimize: () => invokeCommand<null>("window_minimize"),
  close: () => invokeCommand<null>("window_close"),
  startDragging: () => invokeCommand<null>("window_start_dragging"),
};

export type WindowCommands = typeof windowCommands;
