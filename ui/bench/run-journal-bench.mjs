// Bundles journal-bench.ts with the page's own functions (rolldown, from Vite) and runs
// it under Node: prints one JSON line per measurement and a table with the ratio of each
// poll to a plain JSON.parse of the same text.
//   node bench/run-journal-bench.mjs [--out results.json]
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { parseArgs } from "node:util";
import { build } from "rolldown";

const { values: options } = parseArgs({ options: { out: { type: "string" } } });
const here = path.dirname(fileURLToPath(import.meta.url));
const outDir = mkdtempSync(path.join(os.tmpdir(), "tarnwick-journal-bench-"));
try {
  const file = path.join(outDir, "journal-bench.mjs");
  await build({
    input: path.join(here, "journal-bench.ts"),
    output: { file, format: "esm" },
    logLevel: "warn",
  });
  const { runJournalBench } = await import(pathToFileURL(file).href);
  const results = runJournalBench([100, 10000, 100000]);
  const parseBy = new Map(results.filter((r) => r.name === "JSON.parse").map((r) => [r.lines, r.ms]));
  const rows = results.map((r) => ({
    ...r,
    ms: Math.round(r.ms * 1000) / 1000,
    ratio: Math.round((r.ms / parseBy.get(r.lines)) * 100) / 100,
  }));
  console.table(rows);
  if (options.out) writeFileSync(options.out, JSON.stringify({ node: process.version, rows }, null, 2));
} finally {
  rmSync(outDir, { recursive: true, force: true });
}
