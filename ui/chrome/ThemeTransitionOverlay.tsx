// The theme-change overlay: takes over window.toggleTheme while mounted and plays a
// growing disc with a badge around the actual flip. Nothing of it moves once it is
// invisible: the disc stops where it covers the window and leaves with the overlay's
// fade, and the badge leaves within that fade too, so the page is not repainted on the
// CPU for frames no one sees.
import { AnimatePresence } from "motion/react";
import * as m from "motion/react-m";
import { useEffect, useState } from "react";

import { coveringScale, type Growth, growUntilCovered } from "./disc-growth";
import { createThemeTransition, type TransitionRecord } from "./theme-transition";
import { coverDiameter, useWindowSize } from "./use-window-size";

const DISC_GROWTH: Growth = { from: 0.08, to: 1, duration: 0.6, ease: [0.4, 0, 0.2, 1] };
const FADE = { duration: 0.28, ease: "easeOut" } as const;

export function ThemeTransitionOverlay() {
  const [record, setRecord] = useState<TransitionRecord | null>(null);
  const size = useWindowSize();
  const diameter = coverDiameter(size, 2, 120, 2800);
  const growth = size ? growUntilCovered(DISC_GROWTH, coveringScale(size.width, size.height, diameter)) : DISC_GROWTH;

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
          transition={FADE}
        >
          <m.div
            className="theme-transition__disc crisp-anim"
            style={{ width: diameter, height: diameter, marginLeft: -diameter / 2, marginTop: -diameter / 2 }}
            initial={{ scale: growth.from }}
            animate={{ scale: growth.to }}
            transition={{ duration: growth.duration, ease: growth.ease }}
          />
          <m.div
            className="theme-transition__badge crisp-anim"
            initial={{ opacity: 0, scale: 0.35, y: 20 }}
            animate={{ opacity: 1, scale: 1, y: 0 }}
            exit={{ opacity: 0, scale: 0.3, y: -20, transition: FADE }}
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
