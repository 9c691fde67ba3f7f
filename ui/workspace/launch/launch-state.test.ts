// Stage labels, byte sizes, progress and the journal's rewritten log lines.
import fc from "fast-check";
import { describe, expect, test } from "vitest";

import { displayLines, extendDisplayLines, formatBytes, formatLogLine, joinLaunchAnswer, journalWindow, launchProgress, progressLine, readLaunchState, sameLaunchState, stageLabel, type HeldLog } from "./launch-state";

const ESC = "\u001b";
const green = (text: string) => `${ESC}[32m${text}${ESC}[0m`;

describe("stageLabel", () => {
  test.each([
    ["assetVerify", "Проверка манифеста"],
    ["hashing", "Сверка протоколов"],
    ["diff", "Проверка целостности"],
    ["download", "Поставка пакетов"],
    ["deleteExtra", "Очистка лишних пакетов"],
    ["done.part", "Подготовка исполнительной среды"],
    ["launching", "Активация сектора"],
    ["running", "Сектор запущен"],
    ["finished", "Сектор завершен"],
    ["error", "Сбой протокола"],
    ["done", "Сектор готов"],
    ["", "Ожидание протокола"],
    ["unpack", "unpack"],
    ["constructor", "constructor"],
  ])("%j reads %j", (key, label) => {
    expect(stageLabel(key)).toBe(label);
  });
});

describe("formatBytes", () => {
  test.each([
    [0, "0 B"],
    [-5, "0 B"],
    [Number.NaN, "0 B"],
    [Infinity, "0 B"],
    ["abc", "0 B"],
    [undefined, "0 B"],
    [1, "1 B"],
    [1023, "1023 B"],
    [1024, "1.0 KB"],
    [1536, "1.5 KB"],
    ["1536", "1.5 KB"],
    [1048576, "1.0 MB"],
    [3.5 * 1024 ** 3, "3.5 GB"],
    [5 * 1024 ** 4, "5120.0 GB"],
  ])("%j reads %j", (bytes, text) => {
    expect(formatBytes(bytes)).toBe(text);
  });
});

describe("launchProgress", () => {
  const stageLines = (count: number) => Array.from({ length: count }, (_, index) => `Download stage: s${index}`);
  test.each([
    ["no state yet", null, 6],
    ["downloading share", { stage: "download", totalDownload: 1000, currentDownload: 425 }, 42.5],
    ["byte counts outside the download stage", { stage: "hashing", totalDownload: 1000, currentDownload: 250 }, 25],
    ["numeric text counts", { stage: "download", totalDownload: "2000", currentDownload: "500" }, 25],
    ["more downloaded than the total", { stage: "download", totalDownload: 1000, currentDownload: 1500 }, 100],
    ["finished with full byte counts", { stage: "finished", totalDownload: 1000, currentDownload: 1000 }, 100],
    ["download stage with an unknown total", { stage: "download", totalDownload: 0, logs: stageLines(2) }, 26],
    ["done without byte counts", { stage: "done", logs: stageLines(3) }, 100],
    ["one stage line", { stage: "hashing", logs: ["Launch requested", ...stageLines(1)] }, 17],
    ["nine stage lines", { logs: stageLines(9) }, 89],
    ["ten stage lines hold at 96", { logs: stageLines(10) }, 96],
    ["twenty stage lines hold at 96", { logs: stageLines(20) }, 96],
    ["surrounding spaces are trimmed", { logs: ["   Download stage: diff  "] }, 17],
    ["a coloured stage line does not count", { logs: [green("Download stage: hashing")] }, 6],
    ["lower case does not count", { logs: ["download stage: hashing"] }, 6],
    ["logs that are not a list", { logs: "Download stage: x" }, 6],
  ])("%s", (_case, state, progress) => {
    expect(launchProgress(state)).toBe(progress);
  });
});

describe("formatLogLine", () => {
  test.each([
    ["Download stage: hashing", "[INFO] Протокол: Сверка протоколов"],
    [green("Download stage: hashing"), "[INFO] Протокол: Сверка протоколов"],
    ["Download stage:", "[INFO] Протокол: Ожидание протокола"],
    ["Download stage:    ", "[INFO] Протокол: Ожидание протокола"],
    ["Download stage: unpack", "[INFO] Протокол: unpack"],
    ["Total download: 1536", "[INFO] Общий объем: 1.5 KB"],
    ["Total download: about 12 MB", "[INFO] Общий объем: 12 B"],
    ["Total download: 3 of 1048576", "[INFO] Общий объем: 3 B"],
    ["Total download: unknown", "[INFO] Получен общий объем снабжения"],
    ["done", "[INFO] Протокол: Сектор готов"],
    ["done.part", "[INFO] Протокол: Подготовка исполнительной среды"],
    ["  hashing  ", "[INFO] Протокол: Сверка протоколов"],
    ["done and more", "done and more"],
    ["Launch requested for s-1", "[INFO] Запрошена активация сектора"],
    [green("Download complete"), "[INFO] Поставка пакетов завершена"],
    [`${ESC}[1;32mDownload complete (42 files)${ESC}[m`, "[INFO] Поставка пакетов завершена"],
    ["Minecraft process started pid=7", "[INFO] Процесс сектора запущен"],
    ["Minecraft process finished code=0", "[INFO] Процесс сектора завершен"],
    ["Terminate requested", "[WARN] Запрошена остановка протокола"],
    ["Launch failed:   java missing ", "[ERROR] Сбой протокола: java missing"],
    ["download stage: hashing", "download stage: hashing"],
    ["DOWNLOAD COMPLETE", "DOWNLOAD COMPLETE"],
    ["  [Render thread/INFO]: Setting user  ", "[Render thread/INFO]: Setting user"],
    [42, "42"],
  ])("%j shows %j", (entry, line) => {
    expect(formatLogLine(entry)).toBe(line);
  });

  test.each([[null], [undefined], [""], ["   \t "], [`${ESC}[0m`], [green("  ")]])("%j shows nothing", (entry) => {
    expect(formatLogLine(entry)).toBeNull();
  });
});

describe("displayLines and journalWindow", () => {
  test("drops empty entries before the 26-line window", () => {
    const logs = [null, "  ", ...Array.from({ length: 30 }, (_, index) => `line ${index + 1}`), "", undefined];
    const lines = displayLines(logs);
    expect(lines).toHaveLength(30);
    expect(journalWindow(lines)).toEqual(Array.from({ length: 26 }, (_, index) => `line ${index + 5}`));
  });

  test("a short log shows whole", () => {
    expect(journalWindow(displayLines(["Launch requested", "Download complete"]))).toEqual([
      "[INFO] Запрошена активация сектора",
      "[INFO] Поставка пакетов завершена",
    ]);
  });
});

describe("extendDisplayLines", () => {
  const first = ["Launch requested", green("Download stage: hashing"), "   ", "Total download: 1536"];
  const grown = [...first, null, "Download complete", "Minecraft process started"];

  test.each([
    ["a log that grew", first, grown],
    ["a log that stayed the same", first, [...first]],
    ["a shorter log", grown, first],
    ["a log with another first entry", first, ["Terminate requested", ...first.slice(1), "Download complete"]],
    ["a log whose last seen entry changed", first, [...first.slice(0, 3), "Total download: 2048", "Download complete"]],
    ["a log of the same length whose middle changed", first, [first[0], "Download stage: diff", ...first.slice(2)]],
    ["a longer log whose middle changed", first, [first[0], first[1], "Launch failed: disk full", first[3], "Download complete"]],
    ["a longer log whose middle entry became empty", first, [first[0], null, ...first.slice(2), "Download complete"]],
    ["an empty log after one", first, []],
    ["a log after an empty one", [], first],
  ])("gives the same lines as a full rewrite for %s", (_name, before, after) => {
    const previous = extendDisplayLines(null, before);
    expect(extendDisplayLines(previous, after).lines).toEqual(displayLines(after));
  });

  // Raw entries as the service logs them, a few of each kind the rewrite treats apart.
  const entry = fc.oneof(
    fc.constantFrom<unknown>(
      "Launch requested",
      "Download stage: hashing",
      green("Download stage: diff"),
      "Total download: 1536",
      "done",
      "Download complete",
      "Launch failed: no space",
      "plain line",
      "",
      "  ",
      null,
      42,
    ),
    fc.string({ maxLength: 12 }),
  );
  const log = fc.array(entry, { maxLength: 12 });
  // The next poll's log: mostly the previous one with entries appended, sometimes changed
  // anywhere, cut short or replaced, as a restarted launch or a rewriting service does.
  const nextLog = (before: unknown[]) =>
    fc.oneof(
      log.map((added) => [...before, ...added]),
      fc.tuple(fc.nat(), entry, log).map(([at, changed, added]) => {
        const after = [...before, ...added];
        if (after.length > 0) after[at % after.length] = changed;
        return after;
      }),
      fc.nat().map((keep) => before.slice(0, keep % (before.length + 1))),
      log,
    );
  const polls = fc.tuple(log, fc.integer({ min: 1, max: 6 })).chain(([start, count]) => {
    let sequence: fc.Arbitrary<unknown[][]> = fc.constant([start]);
    for (let poll = 0; poll < count; poll += 1) {
      sequence = sequence.chain((logs) => nextLog(logs[logs.length - 1]).map((next) => [...logs, next]));
    }
    return sequence;
  });

  test("gives the same lines as a full rewrite over any run of polls", () => {
    fc.assert(
      fc.property(polls, (logs) => {
        let journal = null as ReturnType<typeof extendDisplayLines> | null;
        for (const list of logs) {
          journal = extendDisplayLines(journal, list);
          expect(journal.lines).toEqual(displayLines(list));
        }
      }),
      { numRuns: 300 },
    );
  });

  test("rewrites only the entries added since the last poll", () => {
    // Entries that count how often they are turned into text, which the rewrite does once
    // per entry it formats.
    let formatted = 0;
    const counted = (text: string) => ({
      toString() {
        formatted += 1;
        return text;
      },
    });
    const before = ["Launch requested", "Download stage: hashing", "plain line"].map(counted);
    const previous = extendDisplayLines(null, before);
    formatted = 0;
    const after = extendDisplayLines(previous, [...before, counted("Download complete"), counted("Minecraft process started")]);
    expect(formatted).toBe(2);
    expect(after.lines).toEqual(["[INFO] Запрошена активация сектора", "[INFO] Протокол: Сверка протоколов", "plain line", "[INFO] Поставка пакетов завершена", "[INFO] Процесс сектора запущен"]);
  });
});

describe("joinLaunchAnswer", () => {
  const held: HeldLog = { version: "4", logs: ["a", "b"] };
  const wrapped = (state: unknown, logsVersion: string, logsAppend: boolean) => ({ state, logsVersion, logsAppend });
  test.each<[string, HeldLog | null, unknown, ReturnType<typeof joinLaunchAnswer>]>([
    ["a whole log", held, wrapped({ stage: "x", logs: ["z"] }, "5", false), { state: { stage: "x", logs: ["z"] }, held: { version: "5", logs: ["z"] } }],
    ["added entries follow the held ones", held, wrapped({ stage: "x", logs: ["c", "d"] }, "5", true), { state: { stage: "x", logs: ["a", "b", "c", "d"] }, held: { version: "5", logs: ["a", "b", "c", "d"] } }],
    ["nothing added", held, wrapped({ logs: [] }, "5", true), { state: { logs: ["a", "b"] }, held: { version: "5", logs: ["a", "b"] } }],
    ["a state without a log holds an empty one", held, wrapped({ status: "idle" }, "5", false), { state: { status: "idle" }, held: { version: "5", logs: [] } }],
    ["a state that is no record", held, wrapped([1], "5", false), { state: null, held: { version: "5", logs: [] } }],
    ["a plain state is taken as it is", held, { stage: "x", logs: ["q"] }, { state: { stage: "x", logs: ["q"] }, held: null }],
    ["a plain non-record", held, "text", { state: null, held: null }],
    ["appending with nothing held cannot be joined", null, wrapped({ logs: ["c"] }, "5", true), null],
    ["appending without a list cannot be joined", held, wrapped({ logs: "c" }, "5", true), null],
  ])("%s", (_case, before, answer, joined) => {
    expect(joinLaunchAnswer(before, answer)).toEqual(joined);
  });

  test("joined polls give the journal what whole logs give", () => {
    const logs = ["Launch requested", "Download stage: hashing", "plain"];
    const first = joinLaunchAnswer(null, wrapped({ logs: logs.slice(0, 1) }, "1", false));
    const second = joinLaunchAnswer(first?.held ?? null, wrapped({ logs: logs.slice(1) }, "2", true));
    const incremental = extendDisplayLines(extendDisplayLines(null, first?.held?.logs ?? []), second?.held?.logs ?? []);
    expect(incremental.lines).toEqual(displayLines(logs));
  });
});

describe("readLaunchState", () => {
  test("reads members leniently", () => {
    expect(readLaunchState({ totalDownload: "2048", currentDownload: null, speedMbps: "3", logs: {}, debugEnabled: "true", canTerminate: true })).toMatchObject({
      totalDownload: 2048,
      currentDownload: 0,
      speedMbps: 3,
      logs: [],
      debugEnabled: false,
      canTerminate: true,
      stage: "",
      error: "",
    });
  });

  test.each([
    [42.5, 3, "42.5% · 3.0 Mbit/s"],
    [6, 0, "6.0% · 0.0 Mbit/s"],
    [33.3333, 12.345, "33.3% · 12.3 Mbit/s"],
  ])("progress line for %d%% at %d", (progress, speed, line) => {
    expect(progressLine(progress, speed)).toBe(line);
  });
});

describe("sameLaunchState", () => {
  const logs = ["a", "b"];
  const state = { status: "running", currentDownload: 5, speedMbps: 4.2, launcherInfo: { build: 1 }, logs };
  test.each<[string, Record<string, unknown> | null, Record<string, unknown> | null, boolean]>([
    ["the same members and the very log", state, { ...state, launcherInfo: { build: 1 } }, true],
    ["nothing before and after", null, null, true],
    ["nothing before", null, state, false],
    ["a number that moved", state, { ...state, currentDownload: 6 }, false],
    ["a nested member that changed", state, { ...state, launcherInfo: { build: 2 } }, false],
    ["an equal but new log", state, { ...state, logs: ["a", "b"] }, false],
    ["a member more", state, { ...state, error: "" }, false],
    ["a member renamed", state, { status: "running", currentDownload: 5, speedMbps: 4.2, info: { build: 1 }, logs }, false],
  ])("%s: %s", (_case, before, after, same) => {
    expect(sameLaunchState(before, after)).toBe(same);
  });
});
