// The bracketed panel that frames most screen content; the header shows only when
// an eyebrow, title or meta is given.
import type { ReactNode } from "react";

import { joinClasses } from "./join-classes";

export type TerminalPanelProps = {
  eyebrow?: ReactNode;
  title?: ReactNode;
  meta?: ReactNode;
  children?: ReactNode;
  className?: string;
  headerClassName?: string;
  contentClassName?: string;
};

export function TerminalPanel({ eyebrow, title, meta, children, className, headerClassName, contentClassName }: TerminalPanelProps) {
  const hasHeader = Boolean(eyebrow || title || meta);
  return (
    <section className={joinClasses("terminal-panel", className)}>
      {hasHeader && (
        <header className={joinClasses("terminal-panel__header", headerClassName)}>
          <div className="terminal-panel__heading">
            {eyebrow ? <div className="terminal-eyebrow">{eyebrow}</div> : null}
            {title ? <h2 className="terminal-title">{title}</h2> : null}
          </div>
          {meta ? <div className="terminal-meta">{meta}</div> : null}
        </header>
      )}
      <div className={joinClasses("terminal-panel__content", contentClassName)}>{children}</div>
    </section>
  );
}
