// Small statistics helpers shared by the bench drivers.
export function percentile(values, fraction) {
  if (values.length === 0) return NaN;
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(fraction * sorted.length))];
}

export const median = (values) => percentile(values, 0.5);

export function round(value, digits = 2) {
  const scale = 10 ** digits;
  return Math.round(value * scale) / scale;
}

// The range that holds 95 % of the ratios median(a) / median(b) when both samples are drawn
// again with replacement (a bootstrap): how far a ratio of medians of so few starts can
// move from one run to the next. Seeded, so that the same samples give the same range.
export function ratioRange95(a, b, draws = 10000) {
  let seed = 1;
  const pick = (values) => {
    seed = (seed * 1103515245 + 12345) % 2147483648;
    return values[Math.floor((seed / 2147483648) * values.length)];
  };
  const ratios = [];
  for (let i = 0; i < draws; i += 1) {
    ratios.push(median(a.map(() => pick(a))) / median(b.map(() => pick(b))));
  }
  return [percentile(ratios, 0.025), percentile(ratios, 0.975)];
}
