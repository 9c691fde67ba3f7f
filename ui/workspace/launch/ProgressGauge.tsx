// The circular progress gauge: a value arc from twelve o'clock, the track behind it,
// and the rounded value in the centre.
import type { CSSProperties } from "react";

import { GAUGE_RADIUS, GAUGE_STROKE, gaugeGeometry, gaugeStyleVariables } from "./gauge";

export type ProgressGaugeProps = { value: number; valueColor: string; trackColor: string };

export function ProgressGauge({ value, valueColor, trackColor }: ProgressGaugeProps) {
  const { shown, value: valueArc, track } = gaugeGeometry(value);
  return (
    <div
      className="progress-gauge"
      role="progressbar"
      aria-label="Прогресс запуска"
      aria-valuemin={0}
      aria-valuemax={100}
      aria-valuenow={shown}
      style={gaugeStyleVariables() as CSSProperties}
    >
      <svg viewBox="0 0 100 100" className="progress-gauge__svg" aria-hidden="true">
        {track ? (
          <circle
            className="progress-gauge__arc progress-gauge__track"
            cx={50}
            cy={50}
            r={GAUGE_RADIUS}
            strokeWidth={GAUGE_STROKE}
            strokeDasharray={track.dash}
            style={{ "--stroke-percent": track.strokePercent, stroke: trackColor } as CSSProperties}
          />
        ) : null}
        <circle
          className="progress-gauge__arc progress-gauge__value"
          cx={50}
          cy={50}
          r={GAUGE_RADIUS}
          strokeWidth={GAUGE_STROKE}
          strokeDasharray={valueArc.dash}
          style={{ "--stroke-percent": valueArc.strokePercent, stroke: valueColor } as CSSProperties}
        />
      </svg>
      <span className="progress-gauge__number">
        {shown}
      </span>
    </div>
  );
}
