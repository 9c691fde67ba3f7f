// The journal: launch status pills, the newest rewritten log lines, copy and stop.
import { Copy } from "lucide-react";
import { useLayoutEffect, useMemo, useRef } from "react";

import { Button } from "../../components/Button";
import { StatusPill } from "../../components/StatusPill";
import { TerminalPanel } from "../../components/TerminalPanel";
import type { JsonRecord } from "../../model/records";
import { StopButton } from "./StopButton";
import { extendDisplayLines, journalWindow, readLaunchState, type JournalLines } from "./launch-state";
import "./launch.css";

// `onCopy` gets every display line, not only the ones in view.
export type JournalScreenProps = {
  launchState: JsonRecord | null;
  onTerminate: () => void;
  onCopy: (lines: readonly string[]) => void;
};

export function JournalScreen({ launchState, onTerminate, onCopy }: JournalScreenProps) {
  const state = readLaunchState(launchState);
  // Rewritten only when a new log list arrives, and then only the entries it added.
  const journal = useRef<JournalLines | null>(null);
  const lines = useMemo(() => {
    journal.current = extendDisplayLines(journal.current, state.logs);
    return journal.current.lines;
  }, [state.logs]);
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
          <Button variant="outline" size="sm" onClick={() => onCopy(lines)}>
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
