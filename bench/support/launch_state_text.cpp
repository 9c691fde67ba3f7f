// Launch state fixtures; see launch_state_text.h. The mix matches ui/bench's generator.
#include "launch_state_text.h"

namespace tarnwick::bench {

namespace {

// Lines repeat in a cycle of eight: remainders 0 to 3 give one special line each and 4 to 7 all
// fall to the default, so index 12 is a library line. The caller pastes the text into JSON
// unescaped, so a line must hold no bare quote or invalid escape.
std::string log_line(std::size_t index) {
  switch (index % 8) {
    case 0:
      return "Download stage: download";
    case 1:
      return "Total download: " + std::to_string(1048576 + index);
    case 2:
      // The doubled backslash leaves a JSON escape in the text, which a parser turns into the real
      // escape character.
      return "\\u001b[32mDownload complete\\u001b[0m";
    case 3:
      return "[12:00:0" + std::to_string(index % 10) + "] [Render thread/INFO]: Loaded chunk " +
             std::to_string(index) + " of sector map";
    default:
      return "Fetched libraries/org/lwjgl/lwjgl/3.3.3/lwjgl-3.3.3-natives-linux.jar (" +
             std::to_string(index * 37 % 100000) + " bytes)";
  }
}

}  // namespace

std::string launch_state_text(std::size_t log_lines) {
  std::string text =
      R"({"status":"running","debugEnabled":true,"error":"","stage":"download",)"
      R"("totalDownload":734003200,"currentDownload":367001600,"speedMbps":42.5,)"
      R"("canTerminate":true,"launcherInfo":"Java 21","message":"Поставка пакетов","logs":[)";
  for (std::size_t i = 0; i < log_lines; ++i) {
    if (i > 0) text += ',';
    text += '"';
    text += log_line(i);
    text += '"';
  }
  text += "]}";
  return text;
}

}  // namespace tarnwick::bench
