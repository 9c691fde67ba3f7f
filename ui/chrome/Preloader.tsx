// The full-window loader: shown at once, shrinks away in 0.8 s when loading ends
// (at once with reduced motion), and comes back at full size if loading restarts.
import { AnimatePresence, useReducedMotion } from "motion/react";
import * as m from "motion/react-m";
import { useEffect, useRef, useState } from "react";
import { createPortal } from "react-dom";

import { coverDiameter, useWindowSize } from "./use-window-size";

const SHRINK = { duration: 0.8, ease: [0.4, 0, 0.2, 1] as const };
const PULSE = { duration: 1.2, repeat: Infinity, repeatType: "mirror" as const, ease: "easeInOut" as const };

export function Preloader({ isLoading, label }: { isLoading: boolean; label?: string }) {
  const reduced = useReducedMotion() ?? false;
  const [mounted, setMounted] = useState(isLoading);
  const loading = useRef(isLoading);
  loading.current = isLoading;
  const diameter = coverDiameter(useWindowSize(), 1, 100, 2000);

  useEffect(() => {
    if (isLoading) setMounted(true);
    else if (reduced) setMounted(false);
  }, [isLoading, reduced]);

  const view = (
    <AnimatePresence>
      {mounted ? (
        <m.div
          key="preloader"
          className="preloader"
          data-loading={isLoading}
          aria-busy={isLoading}
          exit={{ opacity: 0 }}
          transition={{ duration: 0.22 }}
        >
          <m.div
            className="preloader__disc crisp-anim"
            style={{ width: diameter, height: diameter, marginLeft: -diameter / 2, marginTop: -diameter / 2 }}
            initial={{ scale: 1 }}
            animate={{ scale: isLoading ? 1 : 0 }}
            transition={isLoading ? { duration: 0 } : SHRINK}
            onAnimationComplete={() => {
              if (!loading.current) setMounted(false);
            }}
          />
          <div className="preloader__front">
            <m.div
              className="preloader__badge crisp-anim"
              initial={{ opacity: 0, scale: 0.3 }}
              animate={isLoading ? { opacity: 1, scale: 1 } : { opacity: 0, scale: 0.3 }}
              transition={{ type: "spring", stiffness: 300, damping: 20, mass: 0.8 }}
            >
              <m.div
                className="preloader__glow"
                animate={reduced ? undefined : { scale: [1.2, 1.4], opacity: [0.4, 0.6] }}
                transition={PULSE}
              />
              <m.img
                className="preloader__figure"
                src="/changeTheme.gif"
                alt="Загрузка"
                draggable={false}
                animate={
                  reduced
                    ? undefined
                    : { scale: [1, 1.05, 0.98, 1.04, 1], opacity: [1, 0.95, 1, 0.98, 1], y: [0, -3, 0, 2, 0] }
                }
                transition={{ duration: 2, repeat: Infinity, ease: "easeInOut" }}
              />
              <m.div
                className="preloader__glow preloader__glow--screen"
                animate={reduced ? undefined : { scale: [1.1, 1.3], opacity: [0.2, 0.4] }}
                transition={PULSE}
              />
            </m.div>
            <AnimatePresence>
              {label ? (
                <m.div
                  key={label}
                  className="preloader__label surface-glass"
                  initial={{ opacity: 0, y: 10 }}
                  animate={{ opacity: 1, y: 0 }}
                  exit={{ opacity: 0 }}
                  transition={{ duration: 0.2 }}
                >
                  {label}
                </m.div>
              ) : null}
            </AnimatePresence>
          </div>
        </m.div>
      ) : null}
    </AnimatePresence>
  );
  return createPortal(view, document.body);
}
