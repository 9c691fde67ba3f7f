// The error notice: shows the root's failure text for 4200 ms after it changes.
import { TerminalToast } from "../components/TerminalToast";
import { useTransientFlag } from "../components/use-transient-flag";

export const ERROR_TOAST_MS = 4200;

export function ErrorToast({ error }: { error: string }) {
  const shown = useTransientFlag(error, ERROR_TOAST_MS);
  return <TerminalToast shown={shown} label="Сбой протокола" message={error} rise={10} />;
}
