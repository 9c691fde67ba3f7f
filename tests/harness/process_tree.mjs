// Memory of a process tree as Linux accounts it: the proportional set size (PSS, shared
// pages split among their users) of each process from /proc/<pid>/smaps_rollup, and the
// tree found through the parent ids in /proc/<pid>/stat.
import { readFileSync, readdirSync } from "node:fs";
import path from "node:path";

function readProc(pid, name) {
  try {
    return readFileSync(`/proc/${pid}/${name}`, "utf8");
  } catch {
    return null; // ended meanwhile, or not ours to read
  }
}

// The parent id: the fourth field of stat, after the command name in parentheses (which
// may itself hold spaces and parentheses).
function parentOf(pid) {
  const stat = readProc(pid, "stat");
  if (stat === null) return null;
  const fields = stat.slice(stat.lastIndexOf(")") + 2).split(" ");
  return Number(fields[1]);
}

// The program's file name, from its command line (the kernel's comm is cut to 15 bytes).
function programOf(pid) {
  const cmdline = readProc(pid, "cmdline");
  if (!cmdline) return "";
  return path.basename(cmdline.split("\0")[0]);
}

export function pssKiB(pid) {
  const rollup = readProc(pid, "smaps_rollup");
  const match = rollup && /^Pss:\s+(\d+) kB$/m.exec(rollup);
  return match ? Number(match[1]) : null;
}

// `pid` and every process below it: [{pid, program, pssKiB}].
export function processTree(pid) {
  const children = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const parent = parentOf(entry);
    if (parent === null) continue;
    if (!children.has(parent)) children.set(parent, []);
    children.get(parent).push(Number(entry));
  }
  const tree = [];
  const pending = [pid];
  while (pending.length > 0) {
    const next = pending.shift();
    tree.push({ pid: next, program: programOf(next), pssKiB: pssKiB(next) });
    pending.push(...(children.get(next) ?? []));
  }
  return tree;
}
