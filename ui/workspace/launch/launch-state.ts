// Reading the polled launch state: stage labels, the progress percentage, byte sizes,
// and the log lines rewritten for the journal.
import type { JsonRecord } from "../../model/records";
import { asList, asNumber, asText, isRecord } from "../lenient";

const STAGE_LABELS: Record<string, string> = {
  assetVerify: "Проверка манифеста",
  hashing: "Сверка протоколов",
  diff: "Проверка целостности",
  download: "Поставка пакетов",
  deleteExtra: "Очистка лишних пакетов",
  "done.part": "Подготовка исполнительной среды",
  launching: "Активация сектора",
  running: "Сектор запущен",
  finished: "Сектор завершен",
  error: "Сбой протокола",
  done: "Сектор готов",
};

export function stageLabel(key: string): string {
  if (key === "") return "Ожидание протокола";
  return Object.hasOwn(STAGE_LABELS, key) ? STAGE_LABELS[key] : key;
}

// The launch state members the screens read, converted leniently.
export type LaunchView = {
  status: string;
  debugEnabled: boolean;
  error: string;
  stage: string;
  logs: unknown[];
  totalDownload: number;
  currentDownload: number;
  speedMbps: number;
  canTerminate: boolean;
  launcherInfo: string;
  message: string;
};

export function readLaunchState(state: JsonRecord | null | undefined): LaunchView {
  const record = isRecord(state) ? state : {};
  return {
    status: asText(record.status),
    debugEnabled: record.debugEnabled === true,
    error: asText(record.error),
    stage: asText(record.stage),
    logs: asList(record.logs),
    totalDownload: asNumber(record.totalDownload),
    currentDownload: asNumber(record.currentDownload),
    speedMbps: asNumber(record.speedMbps),
    canTerminate: record.canTerminate === true,
    launcherInfo: asText(record.launcherInfo),
    message: asText(record.message),
  };
}

// The launch log the page holds, and the version the native side gave it. A poll names the
// version, and its answer then carries only the entries added since.
export type HeldLog = { version: string; logs: readonly unknown[] };

// A poll's answer as the launch state it stands for and the log to hold for the next poll.
// The native side wraps the service's answer as {state, logsVersion, logsAppend}; with
// logsAppend, state.logs holds only the entries after those of the held version. A plain
// state (no wrapping) is taken as it is. Nothing when an appending answer cannot be
// joined: the page holds no log, or the entries are not a list.
export function joinLaunchAnswer(
  held: HeldLog | null,
  answer: unknown,
): { state: JsonRecord | null; held: HeldLog | null } | null {
  if (!isRecord(answer) || typeof answer.logsVersion !== "string" || !("state" in answer)) {
    return { state: isRecord(answer) ? answer : null, held: null };
  }
  const relayed = isRecord(answer.state) ? answer.state : null;
  const logs = relayed !== null && Array.isArray(relayed.logs) ? (relayed.logs as unknown[]) : null;
  if (answer.logsAppend === true) {
    if (held === null || relayed === null || logs === null) return null;
    const joined = logs.length === 0 ? held.logs : held.logs.concat(logs);
    return { state: { ...relayed, logs: joined }, held: { version: answer.logsVersion, logs: joined } };
  }
  return { state: relayed, held: { version: answer.logsVersion, logs: logs ?? [] } };
}

// Whether two launch states show the same: the same members with the same values, the log
// the very list held before (a poll that appended nothing joins none). Members other than
// the log are small, so they are compared by their JSON text.
export function sameLaunchState(before: JsonRecord | null, after: JsonRecord | null): boolean {
  if (before === null || after === null) return before === after;
  const keys = Object.keys(after);
  if (keys.length !== Object.keys(before).length) return false;
  return keys.every((key) => {
    if (!Object.hasOwn(before, key)) return false;
    if (key === "logs") return before.logs === after.logs;
    return Object.is(before[key], after[key]) || JSON.stringify(before[key]) === JSON.stringify(after[key]);
  });
}

const STAGE_LINE = "Download stage:";
const TOTAL_LINE = "Total download:";

// From the byte counts while downloading; 100 once done; otherwise a slow climb with
// each "Download stage:" line (colour codes left in, so a coloured line does not count).
export function launchProgress(state: JsonRecord | null | undefined): number {
  const { totalDownload: total, currentDownload: current, stage, logs } = readLaunchState(state);
  if (total > 0 && (stage === "download" || current > 0)) {
    return Math.min(100, Math.max(0, (current / total) * 100));
  }
  if (stage === "done") return 100;
  const stageLines = logs.filter((line) => line !== null && line !== undefined && String(line).trim().startsWith(STAGE_LINE)).length;
  return stageLines === 0 ? 6 : Math.min(96, 8 + 9 * stageLines);
}

const UNITS = ["B", "KB", "MB", "GB"] as const;

export function formatBytes(bytes: unknown): string {
  let value = Number(bytes);
  if (!Number.isFinite(value) || value <= 0) return "0 B";
  let unit = 0;
  while (value >= 1024 && unit < UNITS.length - 1) {
    value /= 1024;
    unit += 1;
  }
  return `${unit === 0 ? value.toFixed(0) : value.toFixed(1)} ${UNITS[unit]}`;
}

// ESC "[" digits and semicolons "m": the terminal colour sequences the service logs.
// eslint-disable-next-line no-control-regex -- matching the escape character is the point
const COLOUR_SEQUENCE = /\u001b\[[0-9;]*m/g;

type LineRule = { starts: string; line: string };

const FIXED_LINES: LineRule[] = [
  { starts: "Launch requested", line: "[INFO] Запрошена активация сектора" },
  { starts: "Download complete", line: "[INFO] Поставка пакетов завершена" },
  { starts: "Minecraft process started", line: "[INFO] Процесс сектора запущен" },
  { starts: "Minecraft process finished", line: "[INFO] Процесс сектора завершен" },
  { starts: "Terminate requested", line: "[WARN] Запрошена остановка протокола" },
];

const FAILURE_LINE = "Launch failed:";

// One raw log entry as the journal shows it, or null for entries that show nothing.
export function formatLogLine(entry: unknown): string | null {
  if (entry === null || entry === undefined) return null;
  const line = String(entry).replace(COLOUR_SEQUENCE, "").trim();
  if (line === "") return null;
  if (line.startsWith(STAGE_LINE)) {
    return `[INFO] Протокол: ${stageLabel(line.slice(STAGE_LINE.length).trim())}`;
  }
  if (line.startsWith(TOTAL_LINE)) {
    const digits = /\d+/.exec(line);
    return digits ? `[INFO] Общий объем: ${formatBytes(digits[0])}` : "[INFO] Получен общий объем снабжения";
  }
  if (Object.hasOwn(STAGE_LABELS, line)) return `[INFO] Протокол: ${stageLabel(line)}`;
  const fixed = FIXED_LINES.find((rule) => line.startsWith(rule.starts));
  if (fixed) return fixed.line;
  if (line.startsWith(FAILURE_LINE)) return `[ERROR] Сбой протокола: ${line.slice(FAILURE_LINE.length).trim()}`;
  return line;
}

export function displayLines(logs: readonly unknown[]): string[] {
  return logs.map(formatLogLine).filter((line): line is string => line !== null);
}

// Display lines together with the raw entries they were made from. Within one launch the
// log only grows between polls, so the next poll rewrites only the entries it adds.
export type JournalLines = { entries: readonly unknown[]; lines: string[] };

// The same lines `displayLines(logs)` gives, rewriting only the entries added since
// `previous` when `logs` begins with every entry `previous` was made from; otherwise (a new
// launch, a shorter log, any changed entry) the whole log. REQUIRES: a list handed in is
// not changed afterwards (each poll brings a fresh one).
export function extendDisplayLines(previous: JournalLines | null, logs: readonly unknown[]): JournalLines {
  if (previous !== null && logs === previous.entries) return previous;
  if (previous === null || !startsWithAll(logs, previous.entries)) return { entries: logs, lines: displayLines(logs) };
  const seen = previous.entries.length;
  if (logs.length === seen) return { entries: logs, lines: previous.lines };
  return { entries: logs, lines: previous.lines.concat(displayLines(logs.slice(seen))) };
}

// Whether `list` begins with every entry of `prefix`. Each one is compared, since a rewrite
// of the log in the middle must not leave stale lines; a string compare per entry is a
// small share of parsing the answer. The last one goes first: a new launch's log differs
// there at once.
function startsWithAll(list: readonly unknown[], prefix: readonly unknown[]): boolean {
  if (list.length < prefix.length) return false;
  for (let i = prefix.length - 1; i >= 0; i -= 1) {
    if (list[i] !== prefix[i]) return false;
  }
  return true;
}

export const JOURNAL_WINDOW = 26;

// The journal shows the newest lines only, however long the log grows.
export function journalWindow(lines: readonly string[]): string[] {
  return lines.slice(-JOURNAL_WINDOW);
}

// "42.5% · 3.0 Mbit/s"
export function progressLine(progress: number, speedMbps: number): string {
  return `${progress.toFixed(1)}% · ${speedMbps.toFixed(1)} Mbit/s`;
}
