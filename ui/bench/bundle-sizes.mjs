// Sizes of the page's build output: every file raw and Brotli-compressed (quality 11, as
// the launcher embeds it), the initial script (the entry and what it preloads: gate and
// chrome) against the rest, and which chunk holds the 3D viewer.
//   node bench/bundle-sizes.mjs <build output folder> [--out sizes.json]
import { readdirSync, readFileSync, statSync, writeFileSync } from "node:fs";
import path from "node:path";
import { parseArgs } from "node:util";
import zlib from "node:zlib";

const { values: options, positionals } = parseArgs({
  options: { out: { type: "string" } },
  allowPositionals: true,
});
const dist = positionals[0];
if (!dist) throw new Error("name the build output folder");

// Budgets: what the embedded files may add up to (Brotli), and the size of a whole-program
// script bundle that the initial script should stay well under.
const REFERENCE_EMBEDDED_BROTLI = 226 + 221471 + 12007 + 899736 + 117739;
const REFERENCE_SCRIPT_RAW = 872999;
const INITIAL_SCRIPT_LIMIT = 300 * 1000;

function filesUnder(folder) {
  return readdirSync(folder).flatMap((name) => {
    const full = path.join(folder, name);
    return statSync(full).isDirectory() ? filesUnder(full) : [full];
  });
}

const brotli = (bytes) =>
  zlib.brotliCompressSync(bytes, {
    params: {
      [zlib.constants.BROTLI_PARAM_QUALITY]: 11,
      [zlib.constants.BROTLI_PARAM_SIZE_HINT]: bytes.length,
    },
  }).length;

const files = filesUnder(dist).map((file) => {
  const bytes = readFileSync(file);
  const name = path.relative(dist, file).split(path.sep).join("/");
  return {
    name,
    raw: bytes.length,
    brotli: brotli(bytes),
    viewer: name.endsWith(".js") && bytes.includes("WebGLRenderer"),
  };
});

// The scripts the shell loads at once: its module script and its module preloads.
const shell = readFileSync(path.join(dist, "index.html"), "utf8");
const initialNames = [...shell.matchAll(/<(?:script|link)[^>]+(?:src|href)="\/?([^"]+\.js)"/g)].map((m) => m[1]);
const initial = files.filter((f) => initialNames.includes(f.name));
const scripts = files.filter((f) => f.name.endsWith(".js"));
const sum = (list, key) => list.reduce((total, f) => total + f[key], 0);

const report = {
  files: files.sort((a, b) => b.raw - a.raw),
  initialScript: { names: initialNames, raw: sum(initial, "raw"), brotli: sum(initial, "brotli") },
  allScripts: { count: scripts.length, raw: sum(scripts, "raw"), brotli: sum(scripts, "brotli") },
  embeddedTotal: { raw: sum(files, "raw"), brotli: sum(files, "brotli") },
  viewerChunks: files.filter((f) => f.viewer).map((f) => f.name),
};
report.checks = {
  initialScriptUnder300KB: report.initialScript.raw < INITIAL_SCRIPT_LIMIT,
  initialScriptShareOfReferenceBundle: Math.round((report.initialScript.raw / REFERENCE_SCRIPT_RAW) * 1000) / 1000,
  embeddedBrotliUnderReference: report.embeddedTotal.brotli < REFERENCE_EMBEDDED_BROTLI,
  embeddedBrotliShareOfReference: Math.round((report.embeddedTotal.brotli / REFERENCE_EMBEDDED_BROTLI) * 1000) / 1000,
  viewerOutsideInitialScript:
    report.viewerChunks.length > 0 && report.viewerChunks.every((name) => !initialNames.includes(name)),
};

console.table(report.files.map(({ name, raw, brotli: compressed }) => ({ name, raw, brotli: compressed })));
const { files: _files, ...brief } = report;
console.log(JSON.stringify(brief, null, 2));
if (options.out) writeFileSync(options.out, JSON.stringify(report, null, 2));
