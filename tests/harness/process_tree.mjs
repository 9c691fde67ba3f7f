// A process and its descendants, such as the web and network processes WebKit starts, as
// /proc shows them: the tree through the parent ids in /proc/<pid>/stat, each process's
// memory from /proc/<pid>/smaps_rollup as Linux accounts it: PSS (shared pages split among
// the processes that map them) and private bytes (pages only this process maps), and the
// CPU time its threads have used, from /proc/<pid>/stat.
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

function readProc(pid, name) {
  try {
    return readFileSync(`/proc/${pid}/${name}`, "utf8");
  } catch {
    return null; // ended meanwhile, or not ours to read
  }
}

// pid -> { parent, name } for every process visible now. In stat the kernel's name (cut to
// 15 bytes) stands in parentheses and may itself hold spaces and parentheses; the parent id
// is the second field after it.
function processTable() {
  const table = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readProc(entry, "stat");
    if (stat === null) continue;
    const close = stat.lastIndexOf(")");
    const name = stat.slice(stat.indexOf("(") + 1, close);
    const parent = Number(stat.slice(close + 2).split(" ")[1]);
    table.set(Number(entry), { parent, name });
  }
  return table;
}

// The program's file name, from its command line: the whole name, where the kernel's is cut.
function programOf(pid) {
  const cmdline = readProc(pid, "cmdline");
  if (!cmdline) return "";
  return path.basename(cmdline.split("\0")[0]);
}

// `rootPid` and every process below it that still runs, parents before their children:
// [{ pid, name, program }] with the kernel's `name` ("WebKitWebProces") and the `program`
// from the command line ("WebKitWebProcess").
export function descendantsOf(rootPid) {
  const table = processTable();
  const children = new Map();
  for (const [pid, { parent }] of table) {
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(pid);
  }
  const found = [rootPid];
  for (let i = 0; i < found.length; i += 1) found.push(...(children.get(found[i]) ?? []));
  return found
    .filter((pid) => table.has(pid))
    .map((pid) => ({ pid, name: table.get(pid).name, program: programOf(pid) }));
}

// Whether `pid` still runs: it exists and has not ended (a zombie waiting for its parent
// has ended).
export function isRunning(pid) {
  const stat = readProc(pid, "stat");
  return stat !== null && !/^[ZX]/.test(stat.slice(stat.lastIndexOf(")") + 2));
}

// One process's memory in KiB: { pssKiB, privateKiB }, both null once it has ended.
export function memoryOf(pid) {
  const rollup = readProc(pid, "smaps_rollup");
  if (rollup === null) return { pssKiB: null, privateKiB: null };
  const field = (key) => {
    const match = new RegExp(`^${key}:\\s+(\\d+) kB$`, "m").exec(rollup);
    return match ? Number(match[1]) : 0;
  };
  return { pssKiB: field("Pss"), privateKiB: field("Private_Clean") + field("Private_Dirty") };
}

// The tree of `rootPid` with each process's memory: [{ pid, name, program, pssKiB, privateKiB }].
export function processTree(rootPid) {
  return descendantsOf(rootPid).map((process) => ({ ...process, ...memoryOf(process.pid) }));
}

// The tree's memory in MiB, summed and per process:
// { pssMb, privateMb, processes: [{ pid, name, pssMb, privateMb }] }.
export function treeMemory(rootPid) {
  const processes = processTree(rootPid).map(({ pid, name, pssKiB, privateKiB }) => ({
    pid,
    name,
    pssMb: (pssKiB ?? 0) / 1024,
    privateMb: (privateKiB ?? 0) / 1024,
  }));
  const sum = (key) => processes.reduce((total, p) => total + p[key], 0);
  return { pssMb: sum("pssMb"), privateMb: sum("privateMb"), processes };
}

// The kernel's clock tick for utime and stime: USER_HZ, 100 on every Linux architecture
// that user space sees.
const TICKS_PER_SECOND = 100;

// CPU seconds (user + system, all threads, ended threads included) of one process so far;
// null once it has ended.
export function cpuSecondsOf(pid) {
  const stat = readProc(pid, "stat");
  if (stat === null) return null;
  // After the name: state is field 3, utime field 14 and stime field 15.
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return (Number(fields[11]) + Number(fields[12])) / TICKS_PER_SECOND;
}

// Reads the CPU time of `rootPid`'s tree now; `finish()` reads it again and gives
// { percent, seconds, wallSeconds, processes: [{ pid, name, seconds, percent }] }: the
// share of one core the tree used in between, as top shows it. A process that started in
// between counts with all its time; one that ended in between is missing from both.
export function startCpuSpan(rootPid) {
  const started = performance.now();
  const before = new Map(descendantsOf(rootPid).map(({ pid }) => [pid, cpuSecondsOf(pid)]));
  return {
    finish() {
      const wallSeconds = (performance.now() - started) / 1000;
      const processes = descendantsOf(rootPid).map(({ pid, name }) => {
        const seconds = (cpuSecondsOf(pid) ?? 0) - (before.get(pid) ?? 0);
        return { pid, name, seconds, percent: (100 * seconds) / wallSeconds };
      });
      const seconds = processes.reduce((total, p) => total + p.seconds, 0);
      return { percent: (100 * seconds) / wallSeconds, seconds, wallSeconds, processes };
    },
  };
}
