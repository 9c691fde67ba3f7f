// A small upper-case state pill with a glowing dot.
import type { ReactNode } from "react";

import { joinClasses } from "./join-classes";

export type StatusTone = "success" | "warning" | "info" | "neutral";

const TONES: ReadonlySet<string> = new Set(["success", "warning", "info", "neutral"]);

export function pillTone(tone: string | undefined): StatusTone {
  return tone && TONES.has(tone) ? (tone as StatusTone) : "neutral";
}

export function StatusPill({ tone, className, children }: { tone?: string; className?: string; children?: ReactNode }) {
  return (
    <span className={joinClasses("status-pill", `status-pill--${pillTone(tone)}`, className)}>
      <span className="status-pill__dot" aria-hidden="true" />
      {children}
    </span>
  );
}
