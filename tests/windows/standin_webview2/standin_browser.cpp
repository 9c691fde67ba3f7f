// The stand-in web view's browser process: it runs until the stand-in sets the event named
// on its command line, as WebView2's browser process runs until its controllers are closed.
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
  if (argc < 2) return 2;
  HANDLE end = OpenEventW(SYNCHRONIZE, FALSE, argv[1]);
  if (end == nullptr) return 3;
  WaitForSingleObject(end, INFINITE);
  return 0;
}
