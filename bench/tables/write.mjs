// Rewrites the bench tables of the documents from a build folder's results (see
// tables.mjs): every table, or the ones named.
//   node bench/tables/write.mjs [--build DIR] [table...]
import { readFileSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";

import { readResults, spliceTable, TABLES, tableNamed } from "./tables.mjs";

const { values: options, positionals } = parseArgs({
  options: { build: { type: "string", default: "build" } },
  allowPositionals: true,
});
const root = path.resolve(import.meta.dirname, "..", "..");
const tables = positionals.length > 0 ? positionals.map(tableNamed) : TABLES;
const results = readResults(path.resolve(options.build));
for (const table of tables) {
  const file = path.join(root, table.doc);
  const written = [];
  const text = spliceTable(readFileSync(file, "utf8"), table, results, written);
  writeFileSync(file, text);
  const kept = table.rows.map((row) => row.target).filter((target) => !written.includes(target));
  console.log(
    `bench-table ${table.name}: ${table.doc}, ${written.length} rows from ${options.build}` +
      (kept.length > 0 ? `, kept as they were: ${kept.join(", ")}` : ""),
  );
}
