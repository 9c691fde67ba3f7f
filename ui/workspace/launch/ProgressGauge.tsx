// The circular progress gauge: a value arc from twelve o'clock, the track behind it,
// and the rounded value in the centre.
import { useReducedMotion } from "motion/react";
import { memo, useCallback, useLayoutEffect, useRef, type CSSProperties, type Ref } from "react";

import { drawingPath } from "../../ipc/drawing-path";
import { ArcStepper } from "./arc-steps";
import { GAUGE_RADIUS, GAUGE_STROKE, gaugeGeometry, gaugeStyleVariables, percentPerPixel, trackPercent, type GaugeArc } from "./gauge";

export type ProgressGaugeProps = { value: number; valueColor: string; trackColor: string };

// On the CPU drawing path the arcs move through whole-pixel frames (arc-steps.ts); with
// compositing the stylesheet's transition moves them.
const STEPPED = drawingPath() === "cpu";
const MOVE_MS = 1000;

// The arc length, in stroke percent, of one device pixel of the gauge as it is drawn now.
function measuredPercentPerPixel(circle: SVGCircleElement): number {
  return percentPerPixel(circle.ownerSVGElement?.getBoundingClientRect().width ?? 0, window.devicePixelRatio);
}

// Both arcs move on one stepper: each frame it draws sets the value arc and the track
// beside it together, so a step is one rendering update, not one per arc. The track is
// whatever the value leaves of the circle; a track that appears (the value back under 90)
// starts beside the value drawn last.
function useSteppedArcs(valuePercent: number, stepped: boolean) {
  const value = useRef<SVGCircleElement>(null);
  const track = useRef<SVGCircleElement | null>(null);
  const drawn = useRef<number | null>(null);
  const stepper = useRef<ArcStepper | null>(null);
  const latest = useRef(valuePercent);
  latest.current = valuePercent;
  const reduced = useReducedMotion() ?? false;
  const drawTrack = (length: number) => track.current?.style.setProperty("--stroke-percent", String(trackPercent(length)));
  const trackRef = useCallback(
    (element: SVGCircleElement | null) => {
      track.current = element;
      if (element && stepped && drawn.current !== null) drawTrack(drawn.current);
    },
    [stepped],
  );
  useLayoutEffect(() => {
    const element = value.current;
    if (!stepped || !element) return;
    const own = new ArcStepper(
      (length) => {
        drawn.current = length;
        element.style.setProperty("--stroke-percent", String(length));
        drawTrack(length);
      },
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
    stepper.current?.moveTo(valuePercent);
  }, [valuePercent]);
  return { value, track: trackRef };
}

type ArcProps = { arc: GaugeArc; color: string; kind: "value" | "track"; stepped: boolean; circle: Ref<SVGCircleElement> };

function Arc({ arc, color, kind, stepped, circle }: ArcProps) {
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

// A poll that changes neither the value nor the colours leaves the gauge as it is.
export const ProgressGauge = memo(function ProgressGauge({
  value,
  valueColor,
  trackColor,
  stepped = STEPPED,
}: ProgressGaugeProps & { stepped?: boolean }) {
  const { shown, value: valueArc, track } = gaugeGeometry(value);
  const circles = useSteppedArcs(valueArc.strokePercent, stepped);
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
        {track ? <Arc arc={track} color={trackColor} kind="track" stepped={stepped} circle={circles.track} /> : null}
        <Arc arc={valueArc} color={valueColor} kind="value" stepped={stepped} circle={circles.value} />
      </svg>
      <span className="progress-gauge__number">
        {shown}
      </span>
    </div>
  );
});
