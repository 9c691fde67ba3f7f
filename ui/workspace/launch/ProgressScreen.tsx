// The progress screen: gauge, phase, byte counts and speed, or the launch error.
import type { JsonRecord } from "../../model/records";
import { ProgressGauge } from "./ProgressGauge";
import { StopButton } from "./StopButton";
import { formatBytes, launchProgress, progressLine, readLaunchState, stageLabel } from "./launch-state";
import "./launch.css";

const TRACK_COLOR = "rgba(244, 241, 232, 0.12)";

export type ProgressScreenProps = { launchState: JsonRecord | null; onCancel: () => void };

export function ProgressScreen({ launchState, onCancel }: ProgressScreenProps) {
  const state = readLaunchState(launchState);
  const progress = launchProgress(launchState);
  const failed = state.error !== "";
  return (
    <div className="launch-progress">
      <ProgressGauge value={progress} valueColor={failed ? "var(--state-red)" : "var(--signal-cyan)"} trackColor={TRACK_COLOR} />
      <h2 className="launch-progress__headline">{failed ? "Сбой протокола" : stageLabel(state.stage)}</h2>
      {failed ? (
        <p className="launch-progress__error" title={state.error}>
          {state.error}
        </p>
      ) : (
        <div className="launch-progress__numbers">
          <span>
            {formatBytes(state.currentDownload)} / {formatBytes(state.totalDownload)}
          </span>
          <span>{progressLine(progress, state.speedMbps)}</span>
        </div>
      )}
      <StopButton enabled={state.canTerminate} onStop={onCancel} />
    </div>
  );
}
