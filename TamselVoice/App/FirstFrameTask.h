#pragma once

#include <chrono>
#include <functional>

class QWidget;

namespace tamsel::app {

// Runs a task once a window has painted its first frame, so that work the first frame does not need
// (threads started, modules opened, the store's feeds) neither holds up that frame nor competes with it:
// from the event loop, after the paint that reached the window. A window that shows no frame within
// `patience` (one the desktop maps minimised or never exposes) runs the task then; a window that goes
// before it paints runs the task at once.
class FirstFrameTask {
public:
    static void start(QWidget* window, std::function<void()> task, std::chrono::milliseconds patience);
};

} // namespace tamsel::app
