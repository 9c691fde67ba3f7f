// Opens an address with the system's handler through the host's opener facility.
import { invokeCommand } from "./invoke";

export const OPEN_URL_COMMAND = "plugin:opener|open_url";

// `program` is never named by this UI, so the host uses the default browser.
export function openUrl(url: string, program?: string): Promise<unknown> {
  const args: Record<string, unknown> = { url };
  if (program !== undefined) args.with = program;
  return invokeCommand(OPEN_URL_COMMAND, args);
}
