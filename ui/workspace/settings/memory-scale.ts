// The memory slider's steps, the step closest to the stored value, and memory labels.
import { asNumber } from "../lenient";

const GB = 1024;

// Steps in MB: 0 (automatic), then whole gigabytes at a stride that keeps the scale to
// 16 gigabyte steps, then the maximum itself when it is not a whole step.
export function memoryScale(maxMemoryMb: unknown): number[] {
  const max = Math.max(GB, asNumber(maxMemoryMb));
  const whole = Math.max(1, Math.floor(max / GB));
  const stride = Math.max(1, Math.ceil(whole / 16));
  const steps = [0];
  for (let gigabytes = stride; gigabytes <= whole; gigabytes += stride) steps.push(gigabytes * GB);
  if (max > steps[steps.length - 1]) steps.push(max);
  return steps;
}

// Index of the step closest to the value; on equal distance the lower step wins.
export function closestStepIndex(steps: readonly number[], valueMb: number): number {
  let best = 0;
  for (let index = 1; index < steps.length; index += 1) {
    if (Math.abs(steps[index] - valueMb) < Math.abs(steps[best] - valueMb)) best = index;
  }
  return best;
}

export function memoryLabel(valueMb: number): string {
  if (!(valueMb > 0)) return "Авто";
  const gigabytes = valueMb / GB;
  return `${Number.isInteger(gigabytes) ? gigabytes : gigabytes.toFixed(1)} ГБ`;
}
