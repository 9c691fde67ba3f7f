// Page entry: theme first, then the boot, then the root inside the page's animation
// context. The boot starts before React's first render, so its page channel calls do not wait
// for the first frame to be drawn. The page follows whether it is shown and focused from
// the start, so a part made later knows what happened before it.
import "../styles/index.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { initTheme } from "../chrome/theme";
import { pageAttention } from "../components/page-attention";
import { createAppRootStore } from "./app-root-store";
import { AppRoot } from "./AppRoot";
import { MotionRoot } from "./MotionRoot";

initTheme();
pageAttention();
const store = createAppRootStore();
store.boot();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <MotionRoot>
      <AppRoot store={store} />
    </MotionRoot>
  </StrictMode>,
);
