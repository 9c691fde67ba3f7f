// Full-window backgrounds drawn into a canvas once (see PaintedLayer), each the same
// picture its CSS gradients used to give: colour stops, positions and sizes follow the
// CSS rules for radial gradients with the default farthest-corner size, and the
// repeating lines count from the bottom edge (0deg) or the left edge (90deg).
export type Painter = (g: CanvasRenderingContext2D, width: number, height: number) => void;

type Rgb = readonly [number, number, number];

type Box = { width: number; height: number };

// Fills `box` with a radial gradient from `rgb` at `alpha` in the centre to fully
// transparent at `stop` (a share of the radius), stretched vertically by `stretch` into an
// ellipse.
function radial(
  g: CanvasRenderingContext2D,
  box: Box,
  centre: { x: number; y: number },
  radius: number,
  stretch: number,
  rgb: Rgb,
  alpha: number,
  stop: number,
): void {
  const colour = (a: number) => `rgba(${rgb.join(", ")}, ${a})`;
  g.save();
  g.translate(centre.x, centre.y);
  g.scale(1, stretch);
  const gradient = g.createRadialGradient(0, 0, 0, 0, 0, radius);
  gradient.addColorStop(0, colour(alpha));
  // Fading to the same colour at no alpha, as CSS does in premultiplied space.
  gradient.addColorStop(stop, colour(0));
  g.fillStyle = gradient;
  // The box, in the stretched coordinates the gradient is drawn in.
  g.fillRect(-centre.x, -centre.y / stretch, box.width, box.height / stretch);
  g.restore();
}

// Distance from (x, y) to the box's farthest corner: a farthest-corner circle's radius.
function farthestCorner(x: number, y: number, width: number, height: number): number {
  return Math.hypot(Math.max(x, width - x), Math.max(y, height - y));
}

// One-pixel lines every `period` pixels, the first on the bottom row (rows) or the
// left column (columns).
function lines(g: CanvasRenderingContext2D, axis: "rows" | "columns", period: number, colour: string, width: number, height: number) {
  g.fillStyle = colour;
  if (axis === "rows") for (let y = height - 1; y >= 0; y -= period) g.fillRect(0, y, width, 1);
  else for (let x = 0; x < width; x += period) g.fillRect(x, 0, 1, height);
}

// The window's ground, in the colours of the page's tokens:
//   linear-gradient(180deg, var(--gradient-bg-start), var(--gradient-bg-end) 80%)
export const paintWindowGround: Painter = (g, width, height) => {
  const style = getComputedStyle(g.canvas);
  const gradient = g.createLinearGradient(0, 0, 0, height);
  gradient.addColorStop(0, style.getPropertyValue("--gradient-bg-start").trim());
  gradient.addColorStop(0.8, style.getPropertyValue("--gradient-bg-end").trim());
  g.fillStyle = gradient;
  g.fillRect(0, 0, width, height);
};

// The window's scan lines and the cyan glow at the top edge:
//   repeating-linear-gradient(0deg, rgba(255, 255, 255, 0.025) 0 1px, transparent 1px 4px),
//   radial-gradient(ellipse at 50% 0%, rgba(83, 199, 216, 0.12), transparent 60%)
export const paintScanlines: Painter = (g, width, height) => {
  // A farthest-corner ellipse keeps the closest-side ratio and passes through the corner.
  const rx = (Math.SQRT2 * width) / 2;
  const ry = Math.SQRT2 * height;
  radial(g, { width, height }, { x: width / 2, y: 0 }, rx, ry / rx, [83, 199, 216], 0.12, 0.6);
  lines(g, "rows", 4, "rgba(255, 255, 255, 0.025)", width, height);
};

// The login gate's two glows over a 36-pixel grid:
//   radial-gradient(circle at 18% 18%, rgba(83, 199, 216, 0.14), transparent 42%),
//   radial-gradient(circle at 86% 18%, rgba(52, 211, 153, 0.1), transparent 40%),
//   repeating-linear-gradient(0deg, rgba(244, 241, 232, 0.03) 0 1px, transparent 1px 36px),
//   repeating-linear-gradient(90deg, rgba(244, 241, 232, 0.03) 0 1px, transparent 1px 36px)
export const paintGateBackdrop: Painter = (g, width, height) => {
  const grid = "rgba(244, 241, 232, 0.03)";
  lines(g, "columns", 36, grid, width, height);
  lines(g, "rows", 36, grid, width, height);
  const glow = (x: number, y: number, rgb: Rgb, alpha: number, stop: number) =>
    radial(g, { width, height }, { x, y }, farthestCorner(x, y, width, height), 1, rgb, alpha, stop);
  glow(0.86 * width, 0.18 * height, [52, 211, 153], 0.1, 0.4);
  glow(0.18 * width, 0.18 * height, [83, 199, 216], 0.14, 0.42);
};

// The scan-line layer's look (`.scanlines__layer`: screen-blended at 0.28 opacity).
export const SCANLINE_OPACITY = 0.28;

type Region = { x: number; y: number; width: number; height: number };

// The part `region` of a `frameWidth` × `frameHeight` scan-line layer, drawn into a
// canvas of the region's size: the layer as bands around a hole.
export const paintScanlinesPart =
  (region: Region, frameWidth: number, frameHeight: number): Painter =>
  (g) => {
    g.translate(-region.x, -region.y);
    paintScanlines(g, frameWidth, frameHeight);
  };

// What the scan-line layer made of an opaque `colour` under the part `region` of it: the
// colour, with that part of the layer screen-blended over it at the layer's opacity. The
// layer is drawn flat first, as the page composes it, then blended once.
export const paintUnderScanlines =
  (region: Region, frameWidth: number, frameHeight: number, colour: () => string): Painter =>
  (g, width, height) => {
    g.fillStyle = colour();
    g.fillRect(0, 0, width, height);
    const scale = g.getTransform().a || 1;
    const layer = document.createElement("canvas");
    layer.width = Math.round(width * scale);
    layer.height = Math.round(height * scale);
    const flat = layer.getContext("2d");
    if (!flat) return;
    flat.setTransform(scale, 0, 0, scale, 0, 0);
    paintScanlinesPart(region, frameWidth, frameHeight)(flat, width, height);
    g.save();
    g.setTransform(1, 0, 0, 1, 0, 0);
    g.globalAlpha = SCANLINE_OPACITY;
    g.globalCompositeOperation = "screen";
    g.drawImage(layer, 0, 0);
    g.restore();
  };

// The registry's passport panel under what lies on it, drawn once, as its CSS gave it: the
// outer shadow of the list column beside it (`.surface-glass`: 0 18px 44px black at 0.45,
// the column `listWidth` wide to the panel's left, its left corners rounded 20 px), then
// the panel's colour, then the one soft diagonal line across it:
//   linear-gradient(115deg, transparent calc(50% - 24px), rgba(83, 199, 216, 0.0009)
//     calc(50% - 16px), … 0.0068 at 50% …, transparent calc(50% + 24px))
export const paintPassportGround =
  (listWidth: number): Painter =>
  (g, width, height) => {
    const style = getComputedStyle(g.canvas);
    const scale = g.getTransform().a || 1;
    g.save();
    // Canvas shadows are measured in device pixels, whatever the transform.
    g.shadowColor = "rgba(0, 0, 0, 0.45)";
    g.shadowBlur = 44 * scale;
    g.shadowOffsetY = 18 * scale;
    g.fillStyle = "#000";
    g.beginPath();
    g.roundRect(-listWidth, 0, listWidth, height, [20, 0, 0, 20]);
    g.fill();
    g.restore();
    g.fillStyle = style.getPropertyValue("--bg-panel-soft").trim();
    g.fillRect(0, 0, width, height);
    // CSS's gradient line for 115deg: through the centre, as long as the box's extent
    // along it.
    const angle = (115 * Math.PI) / 180;
    const dx = Math.sin(angle);
    const dy = -Math.cos(angle);
    const length = Math.abs(width * dx) + Math.abs(height * dy);
    const line = g.createLinearGradient(
      width / 2 - (dx * length) / 2,
      height / 2 - (dy * length) / 2,
      width / 2 + (dx * length) / 2,
      height / 2 + (dy * length) / 2,
    );
    const cyan = (alpha: number) => `rgba(83, 199, 216, ${alpha})`;
    for (const [offset, alpha] of [
      [-24, 0],
      [-16, 0.0009],
      [-8, 0.0041],
      [0, 0.0068],
      [8, 0.0041],
      [16, 0.0009],
      [24, 0],
    ] as const) {
      line.addColorStop(Math.min(1, Math.max(0, 0.5 + offset / length)), cyan(alpha));
    }
    g.fillStyle = line;
    g.fillRect(0, 0, width, height);
  };
