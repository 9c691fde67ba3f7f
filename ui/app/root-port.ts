// A RootPort over a plain value: `get` always sees the latest patch at once, and
// every change is reported to `onChange` (the app root store tells its subscribers).
import { initialRootState, type RootPort, type RootState } from "../model/root-state";
import type { Screen } from "../model/screens";

export function createRootPort(onChange: (state: RootState) => void, initial: RootState = initialRootState): RootPort {
  let current = initial;
  const set = (patch: Partial<RootState>) => {
    current = { ...current, ...patch };
    onChange(current);
  };
  return {
    get: () => current,
    set,
    openScreen: (screen: Screen) => set({ screen }),
  };
}
