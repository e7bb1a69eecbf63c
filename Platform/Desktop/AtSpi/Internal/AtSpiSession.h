#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

typedef struct _AtspiAccessible AtspiAccessible;
typedef struct _AtspiEvent AtspiEvent;
typedef struct _GMainContext GMainContext;

namespace platform::atspi_internal {

using Deadline = std::chrono::steady_clock::time_point;

// libatspi is one process-wide client that is not thread-safe, and it dispatches its connections (to
// the accessibility bus, and the direct ones it opens to GTK applications) from a main context. So one
// thread owns it: the connection, its main context and every call run there, and no other main loop,
// the application's included, ever dispatches an AT-SPI message. Callers hand their requests to that
// thread and wait with a deadline; a request whose caller gave up before it started is dropped.
class AtSpiSession {
public:
    // The process's one session; its thread starts on first use and lives as long as the process.
    static AtSpiSession& shared();

    // Runs `work` on the session's thread with the connection open, and waits until it has run or
    // `deadline` passed. False when it had not run by then, or there is no accessibility bus; `work`
    // may still run later, so it must own what it touches.
    bool run(Deadline deadline, std::function<void()> work);
    // Queues `work` without waiting, for releasing objects.
    void post(std::function<void()> work);
    // Connects now, without waiting, rather than on the first request: switching the session's
    // accessibility on early gives applications time to put their trees on the bus.
    void connect();

    // On the session's thread only: the element that last reported taking keyboard focus, with a
    // reference of its own for the caller; null when none did since the connection opened, or it lost
    // focus since.
    AtspiAccessible* lastFocused();
    // On the session's thread only: lets the connection take the messages that arrived meanwhile, focus
    // changes among them.
    void dispatchPending();

    // Ends the thread once its current request is done, waiting until `deadline`; a thread still busy
    // then ends with the process, and touches nothing that goes away before.
    void stop(Deadline deadline);

private:
    struct Job {
        std::function<void()> work;
        bool abandoned = false;
        bool done = false;
        bool ran = false;
    };

    AtSpiSession();
    ~AtSpiSession() = delete;

    void loop();
    void runJob(Job& job);
    void enqueue(const std::shared_ptr<Job>& job);
    // Connects on first use; false when there is no accessibility bus.
    bool open();
    static void focusChanged(AtspiEvent* event, void* session);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::shared_ptr<Job>> jobs_;
    bool stopping_ = false;
    bool finished_ = false;
    std::thread thread_;

    // The session thread's own.
    GMainContext* context_ = nullptr;
    bool opened_ = false;
    bool open_ = false;
    AtspiAccessible* focused_ = nullptr;
};

// On the session's thread only: the time-out of each request that follows.
void setRequestTimeout(std::chrono::milliseconds timeout);

} // namespace platform::atspi_internal
