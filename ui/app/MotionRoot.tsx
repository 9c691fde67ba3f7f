// The animation context of the whole page: motion follows the system's reduced-motion
// setting, and the animation features load from their own chunk. `strict` makes a full
// `motion.*` component (which would pull every feature into the first script) fail at once.
import { LazyMotion, MotionConfig } from "motion/react";
import type { ReactNode } from "react";

// Requested when this module is evaluated, before React's first render, so the features
// usually arrive before the first animation is due.
const features = import("./motion-features").then((module) => module.default);
const loadFeatures = () => features;

export function MotionRoot({ children }: { children: ReactNode }) {
  return (
    <MotionConfig reducedMotion="user">
      <LazyMotion features={loadFeatures} strict>
        {children}
      </LazyMotion>
    </MotionConfig>
  );
}
