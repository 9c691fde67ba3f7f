// Flag titles and descriptions from the dictionary and from the name.
import { describe, expect, test } from "vitest";

import { flagText } from "./flags";

describe("flagText", () => {
  test.each([
    ["AUTO_ENTER", "Автовход", "После запуска сразу подключает к серверу"],
    ["FULLSCREEN", "Полный экран", "Открывает Minecraft в полноэкранном режиме"],
    ["LINUX_WAYLAND_SUPPORT", "Wayland", "Включает GLFW/Wayland для Linux"],
    ["DEBUG_SKIP_FILE_MONITOR", "Без проверки файлов", "Отключает мониторинг изменений, режим отладки"],
    ["USE_G1_GC", "Use G1 Gc", "Дополнительный параметр запуска"],
    ["EXTRA_JVM_ARGS", "Extra Jvm Args", "Дополнительный параметр запуска"],
    ["__LEADING__DOUBLE__", "Leading Double", "Дополнительный параметр запуска"],
    ["auto_enter", "Auto Enter", "Дополнительный параметр запуска"],
    ["___", "Флаг", "Дополнительный параметр запуска"],
    ["", "Флаг", "Дополнительный параметр запуска"],
    ["toString", "Tostring", "Дополнительный параметр запуска"],
  ])("%j", (name, title, description) => {
    expect(flagText(name)).toEqual({ title, description });
  });
});
