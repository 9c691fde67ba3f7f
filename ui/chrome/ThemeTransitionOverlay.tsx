// The theme-change overlay: takes over window.toggleTheme while mounted and plays a
// growing disc with a badge around the actual flip.
import { AnimatePresence } from "motion/react";
import * as m from "motion/react-m";
import { useEffect, useState } from "react";

import { createThemeTransition, type TransitionRecord } from "./theme-transition";
import { coverDiameter, useWindowSize } from "./use-window-size";

export function ThemeTransitionOverlay() {
  const [record, setRecord] = useState<TransitionRecord | null>(null);
  const diameter = coverDiameter(useWindowSize(), 2, 120, 2800);

  useEffect(() => {
    const previous = window.toggleTheme;
    const transition = createThemeTransition({
      isDark: () => document.documentElement.classList.contains("dark"),
      flip: () => previous?.(),
      show: setRecord,
    });
    window.toggleTheme = () => transition.request();
    return () => {
      transition.dispose();
      window.toggleTheme = previous;
    };
  }, []);

  const tone = record?.willBeDark ? "dark" : "light";
  return (
    <AnimatePresence>
      {record ? (
        <m.div
          key={record.id}
          className={`theme-transition theme-transition--${tone}`}
          data-will-be-dark={record.willBeDark}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.28, ease: "easeOut" }}
        >
          <m.div
            className="theme-transition__disc crisp-anim"
            style={{ width: diameter, height: diameter, marginLeft: -diameter / 2, marginTop: -diameter / 2 }}
            initial={{ scale: 0.08 }}
            animate={{ scale: 1 }}
            exit={{ scale: 1.08 }}
            transition={{ duration: 0.6, ease: [0.4, 0, 0.2, 1] }}
          />
          <m.div
            className="theme-transition__badge crisp-anim"
            initial={{ opacity: 0, scale: 0.35, y: 20 }}
            animate={{ opacity: 1, scale: 1, y: 0 }}
            exit={{ opacity: 0, scale: 0.3, y: -20 }}
            transition={{ type: "spring", stiffness: 280, damping: 18, mass: 0.8 }}
          >
            <m.div
              className="theme-transition__glow"
              animate={{ scale: [1.15, 1.35], opacity: [0.34, 0.56] }}
              transition={{ duration: 1.2, repeat: Infinity, repeatType: "mirror", ease: "easeInOut" }}
            />
            <m.img
              className="theme-transition__figure"
              src="/changeTheme.gif"
              alt="Theme transition"
              draggable={false}
              animate={{ scale: [1, 1.08, 0.98, 1.04, 1], opacity: [1, 0.95, 1, 0.98, 1], y: [0, -3, 0, 2, 0] }}
              transition={{ duration: 2, repeat: Infinity, ease: "easeInOut" }}
            />
          </m.div>
        </m.div>
      ) : null}
    </AnimatePresence>
  );
}
