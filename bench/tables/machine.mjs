// Records the machine a bench part runs on, beside its results: before the part, the date,
// cores, CPU, memory, WebKitGTK and Node versions and the load; after it, the load again.
// The tables show the date, the cores and the two loads with each part's rows.
//   node bench/tables/machine.mjs <results dir> <part> before|after
import { execFileSync } from "node:child_process";
import { existsSync, readFileSync, writeFileSync } from "node:fs";
import os from "node:os";
import path from "node:path";

const [dir, part, when] = process.argv.slice(2);
if (!dir || !part || !["before", "after"].includes(when)) {
  throw new Error("usage: machine.mjs <results dir> <part> before|after");
}
const file = path.join(dir, `machine-${part}.json`);
const load = os.loadavg().map((l) => Math.round(l * 10) / 10);
const version = (command, args) => {
  try {
    return execFileSync(command, args, { encoding: "utf8" }).trim();
  } catch {
    return null;
  }
};
if (when === "after" && !existsSync(file)) throw new Error(`${file}: no record from before the part`);
const record =
  when === "before"
    ? {
        part,
        date: new Date().toISOString(),
        nproc: os.availableParallelism(),
        cpu: os.cpus()[0]?.model ?? null,
        memoryKiB: Math.round(os.totalmem() / 1024),
        webkit2gtk: version("pkg-config", ["--modversion", "webkit2gtk-4.1"]),
        node: process.version,
        loadBefore: load,
      }
    : { ...JSON.parse(readFileSync(file, "utf8")), loadAfter: load };
writeFileSync(file, `${JSON.stringify(record, null, 2)}\n`);
console.log(`${part} ${when}: ${record.nproc} cores, load ${load.join(" ")}`);
