// True for `duration` ms after the value changes to a non-empty one; a new change
// restarts the time, an empty value ends it at once.
import { useEffect, useState } from "react";

export function useTransientFlag(value: string, duration: number): boolean {
  const [shown, setShown] = useState(false);
  useEffect(() => {
    if (!value) {
      setShown(false);
      return;
    }
    setShown(true);
    const timer = setTimeout(() => setShown(false), duration);
    return () => clearTimeout(timer);
  }, [value, duration]);
  return shown && Boolean(value);
}
