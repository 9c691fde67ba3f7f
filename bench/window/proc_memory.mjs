// Memory of a process tree from /proc: PSS (shared pages split between the processes that
// map them) and private bytes (pages only this process maps), summed over a process and
// all its descendants, such as the web and network processes WebKit starts.
import { readdirSync, readFileSync } from "node:fs";

function readOr(file, fallback) {
  try {
    return readFileSync(file, "utf8");
  } catch {
    return fallback;
  }
}

// pid -> { ppid, name } for every process visible now.
function processTable() {
  const table = new Map();
  for (const entry of readdirSync("/proc")) {
    if (!/^\d+$/.test(entry)) continue;
    const stat = readOr(`/proc/${entry}/stat`, null);
    if (!stat) continue;
    // The name is in parentheses and may itself hold spaces or parentheses.
    const close = stat.lastIndexOf(")");
    const name = stat.slice(stat.indexOf("(") + 1, close);
    const ppid = Number(stat.slice(close + 2).split(" ")[1]);
    table.set(Number(entry), { ppid, name });
  }
  return table;
}

export function descendantsOf(rootPid) {
  const table = processTable();
  const found = [rootPid];
  for (let i = 0; i < found.length; i += 1) {
    for (const [pid, info] of table) {
      if (info.ppid === found[i]) found.push(pid);
    }
  }
  return found.filter((pid) => table.has(pid)).map((pid) => ({ pid, name: table.get(pid).name }));
}

function rollupKb(pid) {
  const text = readOr(`/proc/${pid}/smaps_rollup`, "");
  const field = (key) => {
    const match = new RegExp(`^${key}:\\s+(\\d+) kB`, "m").exec(text);
    return match ? Number(match[1]) : 0;
  };
  return {
    pss: field("Pss"),
    private: field("Private_Clean") + field("Private_Dirty"),
  };
}

// { pssMb, privateMb, processes: [{ pid, name, pssMb, privateMb }] } for the tree of `rootPid`.
export function treeMemory(rootPid) {
  const processes = descendantsOf(rootPid).map(({ pid, name }) => {
    const kb = rollupKb(pid);
    return { pid, name, pssMb: kb.pss / 1024, privateMb: kb.private / 1024 };
  });
  const sum = (key) => processes.reduce((total, p) => total + p[key], 0);
  return { pssMb: sum("pssMb"), privateMb: sum("privateMb"), processes };
}
