// The circular progress gauge: a value arc from twelve o'clock, the track behind it,
// and the rounded value in the centre.
import { useReducedMotion } from "motion/react";
import { useLayoutEffect, useRef, type CSSProperties } from "react";

import { drawingPath } from "../../ipc/drawing-path";
import { ArcStepper } from "./arc-steps";
import { GAUGE_RADIUS, GAUGE_STROKE, gaugeGeometry, gaugeStyleVariables, percentPerPixel, type GaugeArc } from "./gauge";

export type ProgressGaugeProps = { value: number; valueColor: string; trackColor: string };

// On the CPU drawing path the arcs move through whole-pixel frames (arc-steps.ts); with
// compositing the stylesheet's transition moves them.
const STEPPED = drawingPath() === "cpu";
const MOVE_MS = 1000;

// The arc length, in stroke percent, of one device pixel of the gauge as it is drawn now.
function measuredPercentPerPixel(circle: SVGCircleElement): number {
  return percentPerPixel(circle.ownerSVGElement?.getBoundingClientRect().width ?? 0, window.devicePixelRatio);
}

function useSteppedLength(strokePercent: number, stepped: boolean) {
  const circle = useRef<SVGCircleElement>(null);
  const stepper = useRef<ArcStepper | null>(null);
  const latest = useRef(strokePercent);
  latest.current = strokePercent;
  const reduced = useReducedMotion() ?? false;
  useLayoutEffect(() => {
    const element = circle.current;
    if (!stepped || !element) return;
    const own = new ArcStepper(
      (length) => element.style.setProperty("--stroke-percent", String(length)),
      () => ({ durationMs: reduced ? 0 : MOVE_MS, percentPerPixel: measuredPercentPerPixel(element) }),
    );
    own.moveTo(latest.current);
    stepper.current = own;
    return () => {
      own.cancel();
      stepper.current = null;
    };
  }, [stepped, reduced]);
  useLayoutEffect(() => {
    stepper.current?.moveTo(strokePercent);
  }, [strokePercent]);
  return circle;
}

function Arc({ arc, color, kind, stepped }: { arc: GaugeArc; color: string; kind: "value" | "track"; stepped: boolean }) {
  const circle = useSteppedLength(arc.strokePercent, stepped);
  const style = stepped ? { stroke: color } : { "--stroke-percent": arc.strokePercent, stroke: color };
  return (
    <circle
      ref={circle}
      className={`progress-gauge__arc progress-gauge__${kind}${stepped ? " progress-gauge__arc--stepped" : ""}`}
      cx={50}
      cy={50}
      r={GAUGE_RADIUS}
      strokeWidth={GAUGE_STROKE}
      strokeDasharray={arc.dash}
      style={style as CSSProperties}
    />
  );
}

export function ProgressGauge({ value, valueColor, trackColor, stepped = STEPPED }: ProgressGaugeProps & { stepped?: boolean }) {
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
        {track ? <Arc arc={track} color={trackColor} kind="track" stepped={stepped} /> : null}
        <Arc arc={valueArc} color={valueColor} kind="value" stepped={stepped} />
      </svg>
      <span className="progress-gauge__number">
        {shown}
      </span>
    </div>
  );
}
