#pragma once

// Private to Platform/Desktop/EvolutionDataServer.

#include <functional>
#include <thread>

#include <glib.h>

namespace platform::evolution {

// A thread running a GLib main loop on a main context of its own, which is that thread's default
// context: objects made in work run here deliver their signals here, away from any other loop of the
// process (Qt's included).
class GLibLoopThread {
public:
    GLibLoopThread();
    // Ends the loop once the work already queued has run, and joins the thread.
    ~GLibLoopThread();
    GLibLoopThread(const GLibLoopThread&) = delete;
    GLibLoopThread& operator=(const GLibLoopThread&) = delete;

    // Runs `work` on the loop's thread and waits for it, rethrowing what it throws. Called on that
    // thread, it runs at once.
    void run(const std::function<void()>& work);
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
};

} // namespace platform::evolution
