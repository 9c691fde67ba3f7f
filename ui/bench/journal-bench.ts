// Page-side cost of one launch-state poll with a growing log, against a plain JSON.parse
// of the same answer: the journal's display lines rewritten from the whole log, the same
// extended by only the entries added since the previous poll (what the journal does), and
// the fallback progress counted over the log. Run by run-journal-bench.mjs.
import { displayLines, extendDisplayLines, launchProgress } from "../workspace/launch/launch-state";
import { launchState } from "./launch-state-text.mjs";

// Log lines that arrive between two polls (450 ms) of a busy launch.
export const NEW_LINES_PER_POLL = 50;

type Timing = { name: string; lines: number; ms: number };

// Medians of several timed runs of each candidate, taken in turns so a change in machine
// load hits every candidate alike.
function timeMedians(candidates: Array<() => unknown>, repeats: number): number[] {
  const times = candidates.map(() => [] as number[]);
  for (let i = 0; i < repeats; i += 1) {
    candidates.forEach((run, index) => {
      const start = performance.now();
      run();
      times[index].push(performance.now() - start);
    });
  }
  return times.map((list) => list.sort((a, b) => a - b)[Math.floor(list.length / 2)]);
}

export function runJournalBench(sizes: number[]): Timing[] {
  const results: Timing[] = [];
  for (const lines of sizes) {
    const text = JSON.stringify(launchState(lines));
    const repeats = lines >= 100000 ? 11 : lines >= 10000 ? 41 : 401;
    // The previous poll's entries came out of a parse as well, so comparing them with the
    // new ones costs what it costs in the page.
    const before = extendDisplayLines(null, JSON.parse(JSON.stringify(launchState(Math.max(0, lines - NEW_LINES_PER_POLL)))).logs);
    const [parse, rewrite, extend, progress] = timeMedians(
      [
        () => JSON.parse(text),
        () => displayLines(JSON.parse(text).logs),
        () => extendDisplayLines(before, JSON.parse(text).logs),
        () => launchProgress(JSON.parse(text)),
      ],
      repeats,
    );
    results.push({ name: "JSON.parse", lines, ms: parse });
    results.push({ name: "JSON.parse + displayLines (whole log)", lines, ms: rewrite });
    results.push({ name: `JSON.parse + extendDisplayLines (${NEW_LINES_PER_POLL} new)`, lines, ms: extend });
    results.push({ name: "JSON.parse + launchProgress", lines, ms: progress });
  }
  return results;
}
