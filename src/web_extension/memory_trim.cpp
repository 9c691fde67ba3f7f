// Loaded by WebKit into the page's web process. The C allocator keeps pages it was handed
// back in the middle of its heap until it is asked to return them. Over a player's journey
// the web process's C heap grows by tens of megabytes (the libraries beside WebKit's own
// allocator: the GL driver, fonts, images) and a third of that ends up free but kept, for
// the rest of the session. A background thread returns free pages every few seconds,
// whenever enough of them have gathered to be worth a system call.
#include <malloc.h>
#include <pthread.h>
#include <webkit2/webkit-web-extension.h>

#include <chrono>
#include <cstddef>
#include <thread>

namespace {

constexpr auto kTrimEvery = std::chrono::seconds(5);
// Below this much free memory inside the heap there is too little to return.
constexpr std::size_t kWorthTrimming = std::size_t{2} << 20;

[[noreturn]] void trim_forever() {
  // Named so that the process's thread list shows the extension at work.
  pthread_setname_np(pthread_self(), "tarnwick-trim");
  for (;;) {
    std::this_thread::sleep_for(kTrimEvery);
    if (mallinfo2().fordblks >= kWorthTrimming) malloc_trim(0);
  }
}

}  // namespace

extern "C" G_MODULE_EXPORT void webkit_web_extension_initialize(WebKitWebExtension*) {
  // Detached: it ends with the process, which WebKit ends without unloading extensions.
  std::thread(trim_forever).detach();
}
