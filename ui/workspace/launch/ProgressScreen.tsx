// The progress screen: gauge, phase, byte counts and speed, or the launch error. A poll
// re-renders only the parts whose text it changed: while downloading, the gauge and the
// figures; the phase and the stop button stay as they are until they change.
import { memo, useCallback, useRef } from "react";

import type { JsonRecord } from "../../model/records";
import { ProgressGauge } from "./ProgressGauge";
import { StopButton } from "./StopButton";
import { formatBytes, launchProgress, progressLine, readLaunchState, stageLabel } from "./launch-state";
import "./launch.css";

const TRACK_COLOR = "rgba(244, 241, 232, 0.12)";

export type ProgressScreenProps = { launchState: JsonRecord | null; onCancel: () => void };

const Headline = memo(function Headline({ text }: { text: string }) {
  return <h2 className="launch-progress__headline">{text}</h2>;
});

const Figures = memo(function Figures({ bytes, line }: { bytes: string; line: string }) {
  return (
    <div className="launch-progress__numbers">
      <span>{bytes}</span>
      <span>{line}</span>
    </div>
  );
});

const Stop = memo(StopButton);

export function ProgressScreen({ launchState, onCancel }: ProgressScreenProps) {
  const state = readLaunchState(launchState);
  const progress = launchProgress(launchState);
  const failed = state.error !== "";
  // The screen's owner hands a new callback with every state; the button keeps one.
  const cancel = useRef(onCancel);
  cancel.current = onCancel;
  const onStop = useCallback(() => cancel.current(), []);
  return (
    <div className="launch-progress">
      <ProgressGauge value={progress} valueColor={failed ? "var(--state-red)" : "var(--signal-cyan)"} trackColor={TRACK_COLOR} />
      <Headline text={failed ? "Сбой протокола" : stageLabel(state.stage)} />
      {failed ? (
        <p className="launch-progress__error" title={state.error}>
          {state.error}
        </p>
      ) : (
        <Figures
          bytes={`${formatBytes(state.currentDownload)} / ${formatBytes(state.totalDownload)}`}
          line={progressLine(progress, state.speedMbps)}
        />
      )}
      <Stop enabled={state.canTerminate} onStop={onStop} />
    </div>
  );
}
