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
