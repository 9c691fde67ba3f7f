// The theme disc's growth, cut short where the disc first covers the window. The disc is
// opaque, so growing past that point shows nothing new; on a page painted on the CPU it
// would still repaint the whole window on every frame. The cut keeps the visible part of
// the growth exactly: the tween to the covering scale follows the same path in time as
// the whole growth did up to that scale.
export type Ease = readonly [number, number, number, number];
export type Growth = { from: number; to: number; duration: number; ease: Ease };

// A cubic Bézier ease from (0, 0) to (1, 1), as CSS and the animation library take it.
type Point = readonly [number, number];
const lerp = (a: Point, b: Point, t: number): Point => [a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t];

function curvePoints(ease: Ease): [Point, Point, Point, Point] {
  return [[0, 0], [ease[0], ease[1]], [ease[2], ease[3]], [1, 1]];
}

// The ease's progress at parameter u (not time): y(u), increasing for eases that only rise.
function progressAt(ease: Ease, u: number): number {
  const [p0, p1, p2, p3] = curvePoints(ease);
  const v = 1 - u;
  return v * v * v * p0[1] + 3 * v * v * u * p1[1] + 3 * v * u * u * p2[1] + u * u * u * p3[1];
}

// The parameter at which an ease that only rises reaches `progress`.
function parameterFor(ease: Ease, progress: number): number {
  let low = 0;
  let high = 1;
  for (let i = 0; i < 60; i += 1) {
    const mid = (low + high) / 2;
    if (progressAt(ease, mid) < progress) low = mid;
    else high = mid;
  }
  return (low + high) / 2;
}

// The part of a growth from `full.from` to `full.to` until the scale reaches `cover`.
// A growth that never reaches it, or already starts there, is returned as it is.
export function growUntilCovered(full: Growth, cover: number): Growth {
  if (!(cover > full.from && cover < full.to)) return full;
  const u = parameterFor(full.ease, (cover - full.from) / (full.to - full.from));
  // The first part of the curve split at u (de Casteljau), scaled back to a unit ease.
  const [p0, p1, p2, p3] = curvePoints(full.ease);
  const a = lerp(p0, p1, u);
  const b = lerp(p1, p2, u);
  const c = lerp(p2, p3, u);
  const d = lerp(a, b, u);
  const e = lerp(b, c, u);
  const end = lerp(d, e, u);
  return {
    from: full.from,
    to: cover,
    duration: full.duration * end[0],
    ease: [a[0] / end[0], a[1] / end[1], d[0] / end[0], d[1] / end[1]],
  };
}

// The scale at which a disc of `diameter`, centred in a box of `width` × `height`, covers
// it with a pixel to spare for its anti-aliased edge.
export function coveringScale(width: number, height: number, diameter: number): number {
  return (Math.hypot(width, height) + 2) / diameter;
}
