// Geometry of the circular progress gauge: a value arc clockwise from twelve o'clock and
// a track arc that keeps a gap of 5 % of the circumference from both ends of it.

export const GAUGE_RADIUS = 45;
export const GAUGE_STROKE = 10;
export const CIRCUMFERENCE = 2 * Math.PI * GAUGE_RADIUS;
const PERCENT = CIRCUMFERENCE / 100;
const GAP_PERCENT = 5;
// Above this value the two gaps would meet, so only the value arc is drawn.
const TRACK_LIMIT = 100 - 2 * GAP_PERCENT;

// The arc length, in stroke percent, of one device pixel of a gauge whose drawing (the SVG,
// 100 user units wide) is `drawnWidth` CSS pixels wide at `devicePixelRatio`; 0 for a
// gauge that is not laid out, whose every frame is then drawn.
export function percentPerPixel(drawnWidth: number, devicePixelRatio: number): number {
  const pixelsPerPercent = PERCENT * (drawnWidth / 100) * (devicePixelRatio || 1);
  return pixelsPerPercent > 0 ? 1 / pixelsPerPercent : 0;
}

export type GaugeArc = { strokePercent: number; dash: string };

export type GaugeGeometry = {
  shown: number;
  value: GaugeArc;
  track: GaugeArc | null;
};

const arc = (strokePercent: number): GaugeArc => ({
  strokePercent,
  dash: `${strokePercent * PERCENT} ${CIRCUMFERENCE}`,
});

// The track's length beside a value arc of `valuePercent`: what is left of the circle
// after the value and the two gaps, nothing once they meet.
export const trackPercent = (valuePercent: number): number => Math.max(0, TRACK_LIMIT - valuePercent);

export function gaugeGeometry(progress: number): GaugeGeometry {
  const clamped = Number.isFinite(progress) ? Math.min(100, Math.max(0, progress)) : 0;
  const shown = Math.floor(clamped + 0.5);
  return {
    shown,
    value: arc(shown),
    track: shown <= TRACK_LIMIT ? arc(trackPercent(shown)) : null,
  };
}

// The style variables the gauge's container carries; the arcs' dash lengths are their
// `--stroke-percent` times `--percent-to-px`.
export function gaugeStyleVariables(): Record<string, string> {
  return {
    "--circle-size": "100px",
    "--circumference": String(CIRCUMFERENCE),
    "--percent-to-px": `${PERCENT}px`,
    "--gap-percent": String(GAP_PERCENT),
    "--offset-factor": "0",
    "--transition-length": "1s",
    "--transition-step": "200ms",
    "--delay": "0s",
    "--percent-to-deg": "3.6deg",
  };
}
