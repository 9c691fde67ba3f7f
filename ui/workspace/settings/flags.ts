// Titles and descriptions shown for launch flags.

type FlagText = { title: string; description: string };

const KNOWN_FLAGS: Record<string, FlagText> = {
  AUTO_ENTER: { title: "Автовход", description: "После запуска сразу подключает к серверу" },
  FULLSCREEN: { title: "Полный экран", description: "Открывает Minecraft в полноэкранном режиме" },
  LINUX_WAYLAND_SUPPORT: { title: "Wayland", description: "Включает GLFW/Wayland для Linux" },
  DEBUG_SKIP_FILE_MONITOR: { title: "Без проверки файлов", description: "Отключает мониторинг изменений, режим отладки" },
};

const OTHER_FLAG_DESCRIPTION = "Дополнительный параметр запуска";

// 'USE_G1_GC' reads 'Use G1 Gc'; a name with no letters or digits between the "_" reads "Флаг".
export function titleFromFlagName(name: string): string {
  const words = name
    .toLowerCase()
    .split("_")
    .filter((piece) => piece !== "")
    .map((piece) => piece.charAt(0).toUpperCase() + piece.slice(1));
  return words.join(" ") || "Флаг";
}

export function flagText(name: string): FlagText {
  return Object.hasOwn(KNOWN_FLAGS, name)
    ? KNOWN_FLAGS[name]
    : { title: titleFromFlagName(name), description: OTHER_FLAG_DESCRIPTION };
}
