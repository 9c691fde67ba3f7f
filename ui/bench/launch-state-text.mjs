// Launch states with a log of a given length, as the service sends them while a launch
// runs; the same mix of lines as the native benchmarks' fixture (bench/support).
function logLine(index) {
  switch (index % 8) {
    case 0:
      return "Download stage: download";
    case 1:
      return `Total download: ${1048576 + index}`;
    case 2:
      return "\u001b[32mDownload complete\u001b[0m";
    case 3:
      return `[12:00:0${index % 10}] [Render thread/INFO]: Loaded chunk ${index} of sector map`;
    default:
      return `Fetched libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar (${(index * 37) % 100000} bytes)`;
  }
}

export function launchState(logLines) {
  const logs = [];
  for (let i = 0; i < logLines; i += 1) logs.push(logLine(i));
  return {
    status: "running",
    debugEnabled: true,
    error: "",
    stage: "download",
    totalDownload: 734003200,
    currentDownload: 367001600,
    speedMbps: 42.5,
    canTerminate: true,
    launcherInfo: "Java 21",
    message: "Поставка пакетов",
    logs,
  };
}

export function launchStateText(logLines) {
  return JSON.stringify(launchState(logLines));
}
