// What the program needs from a window shell. The GTK host implements it today; a
// WebView2 host implements the same interface on Windows. Tests use a fake.
#pragma once

#include <functional>

namespace tarnwick {

class Host {
 public:
  virtual ~Host() = default;

  // Queues `task` to run on the UI thread. Safe from any thread. Returns false when
  // the event loop is gone and the task will never run.
  virtual bool post_to_ui(std::function<void()> task) = 0;

  // Ends the event loop; the process then exits with `status`. UI thread only.
  virtual void quit(int status) = 0;
};

}  // namespace tarnwick
