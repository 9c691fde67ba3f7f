// A form field stack that slides in from the left, later for higher indexes.
import * as m from "motion/react-m";
import type { ReactNode } from "react";

import { joinClasses } from "./join-classes";

export function staggerDelay(index: number): number {
  return 0.04 + 0.03 * index;
}

export function StaggeredField({ children, className, index = 0 }: { children?: ReactNode; className?: string; index?: number }) {
  return (
    <m.div
      className={joinClasses("staggered-field", "crisp-anim", className)}
      initial={{ opacity: 0, x: -8 }}
      animate={{ opacity: 1, x: 0 }}
      transition={{ duration: 0.18, ease: "easeOut", delay: staggerDelay(index) }}
    >
      {children}
    </m.div>
  );
}
