// The journal: launch status pills, the newest rewritten log lines, copy and stop.
import { Copy } from "lucide-react";
import { useLayoutEffect, useMemo, useRef } from "react";

import type { JsonRecord } from "../../app/root-state";
import { Button } from "../../components/Button";
import { StatusPill } from "../../components/StatusPill";
import { TerminalPanel } from "../../components/TerminalPanel";
import { StopButton } from "./StopButton";
import { displayLines, journalWindow, readLaunchState } from "./launch-state";
import "./launch.css";

export type JournalScreenProps = { launchState: JsonRecord | null; onTerminate: () => void };

// Clipboard failures are ignored: there is nothing useful to tell the user.
function copyLines(lines: string[]): void {
  try {
    navigator.clipboard.writeText(lines.join("\n")).catch(() => {});
  } catch {
    // no clipboard in this context
  }
}

export function JournalScreen({ launchState, onTerminate }: JournalScreenProps) {
  const state = readLaunchState(launchState);
  // Rewritten only when a new log list arrives.
  const lines = useMemo(() => displayLines(state.logs), [state.logs]);
  const shown = journalWindow(lines);
  const log = useRef<HTMLPreElement>(null);
  const following = useRef(true);
  // New lines keep the newest one in view unless the user scrolled up to read.
  useLayoutEffect(() => {
    const element = log.current;
    if (element && following.current) element.scrollTop = element.scrollHeight;
  }, [lines]);
  return (
    <div className="launch-journal">
      <TerminalPanel title="Журнал" className="launch-journal__header" contentClassName="launch-journal__header-content">
        <div className="launch-journal__status">
          <div className="launch-journal__pills">
            <StatusPill tone={state.canTerminate ? "success" : "neutral"}>{state.canTerminate ? "Активен" : "Ожидание"}</StatusPill>
            {state.launcherInfo !== "" ? <StatusPill tone="info">{state.launcherInfo}</StatusPill> : null}
          </div>
          <span className="launch-journal__message">{state.message || "Нет данных"}</span>
        </div>
        <div className="launch-journal__buttons">
          <Button variant="outline" size="sm" onClick={() => copyLines(lines)}>
            <Copy aria-hidden="true" />
            Копировать
          </Button>
          <StopButton enabled={state.canTerminate} onStop={onTerminate} />
        </div>
      </TerminalPanel>
      <pre
        ref={log}
        className="launch-journal__log scrollbar-custom"
        aria-label="Журнал запуска"
        tabIndex={0}
        onScroll={(event) => {
          const element = event.currentTarget;
          following.current = element.scrollHeight - element.scrollTop - element.clientHeight < 4;
        }}
      >
        {shown.length > 0 ? shown.join("\n") : "Пусто"}
      </pre>
    </div>
  );
}
