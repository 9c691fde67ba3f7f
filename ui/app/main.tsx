// Page entry: theme first, then the root inside the motion configuration that
// follows the system's reduced-motion setting.
import "../styles/index.css";

import { MotionConfig } from "motion/react";
import { StrictMode } from "react";
import { createRoot } from "react-dom/client";

import { initTheme } from "../chrome/theme";
import { AppRoot } from "./AppRoot";

initTheme();

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <MotionConfig reducedMotion="user">
      <AppRoot />
    </MotionConfig>
  </StrictMode>,
);
