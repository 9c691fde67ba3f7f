// The page's React root: the app root inside the page's animation context. It lives in
// its own chunk, which the entry asks for as soon as it runs, before the boot starts.
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import type { AppRootStore } from "./app-root-store";
import { AppRoot } from "./AppRoot";
import { MotionRoot } from "./MotionRoot";

export function renderRoot(store: AppRootStore): void {
  createRoot(document.getElementById("root")!).render(
    <StrictMode>
      <MotionRoot>
        <AppRoot store={store} />
      </MotionRoot>
    </StrictMode>,
  );
}
