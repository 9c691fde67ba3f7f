// Page entry: theme first, then the root inside the page's animation context.
import "../styles/index.css";

import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { initTheme } from "../chrome/theme";
import { AppRoot } from "./AppRoot";
import { MotionRoot } from "./MotionRoot";

initTheme();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <MotionRoot>
      <AppRoot />
    </MotionRoot>
  </StrictMode>,
);
