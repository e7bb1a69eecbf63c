#include "Platform/Desktop/AtSpi/Internal/AtSpiSession.h"

#include <atspi/atspi.h>

#include <dlfcn.h>

#include "Platform/Desktop/AtSpi/Internal/AccessibilityStatus.h"

namespace platform::atspi_internal {
namespace {

// How long a quitting process waits for a read in progress.
constexpr std::chrono::seconds stopPatience{1};

// The session thread's main context, for the connections libatspi sets up.
std::atomic<GMainContext*> sessionContext{nullptr};

// Stops the session's thread as the process ends, without waiting on a read that hangs.
struct StopAtExit {
    ~StopAtExit() { AtSpiSession::shared().stop(std::chrono::steady_clock::now() + stopPatience); }
};

} // namespace

AtSpiSession& AtSpiSession::shared() {
    // Never destroyed: a thread still in a request at exit keeps a live session.
    static AtSpiSession* const session = new AtSpiSession();
    static StopAtExit stopAtExit;
    return *session;
}

AtSpiSession::AtSpiSession() : context_(g_main_context_new()) {
    sessionContext.store(context_);
    thread_ = std::thread([this] { loop(); });
}

bool AtSpiSession::run(Deadline deadline, std::function<void()> work) {
    if (std::chrono::steady_clock::now() >= deadline) {
        return false;
    }
    const auto job = std::make_shared<Job>();
    job->work = std::move(work);
    enqueue(job);
    std::unique_lock lock(mutex_);
    if (!changed_.wait_until(lock, deadline, [&] { return job->done; })) {
        job->abandoned = true;
        return false;
    }
    return job->ran;
}

void AtSpiSession::post(std::function<void()> work) {
    const auto job = std::make_shared<Job>();
    job->work = std::move(work);
    enqueue(job);
}

void AtSpiSession::connect() {
    post([] {});
}

void AtSpiSession::enqueue(const std::shared_ptr<Job>& job) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_) {
            job->done = true;
            return;
        }
        jobs_.push_back(job);
    }
    g_main_context_wakeup(context_);
}

void AtSpiSession::stop(Deadline deadline) {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    lock.unlock();
    g_main_context_wakeup(context_);
    lock.lock();
    if (changed_.wait_until(lock, deadline, [this] { return finished_; })) {
        lock.unlock();
        thread_.join();
    } else {
        thread_.detach();
    }
}

void AtSpiSession::loop() {
    g_main_context_push_thread_default(context_);
    while (true) {
        std::shared_ptr<Job> job;
        {
            std::lock_guard lock(mutex_);
            if (jobs_.empty() && stopping_) {
                break;
            }
            if (!jobs_.empty()) {
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
        }
        if (job) {
            runJob(*job);
        } else {
            g_main_context_iteration(context_, TRUE);
        }
    }
    std::deque<std::shared_ptr<Job>> left;
    {
        std::lock_guard lock(mutex_);
        left.swap(jobs_);
        // Whatever is still queued never runs.
        for (const std::shared_ptr<Job>& job : left) {
            job->done = true;
        }
        finished_ = true;
    }
    changed_.notify_all();
}

void AtSpiSession::runJob(Job& job) {
    {
        std::lock_guard lock(mutex_);
        if (job.abandoned) {
            return;
        }
    }
    const bool ran = open();
    if (ran) {
        job.work();
    }
    // What the work holds is let go of here, outside the lock: releasing an element queues work.
    job.work = nullptr;
    {
        std::lock_guard lock(mutex_);
        job.ran = ran;
        job.done = true;
    }
    changed_.notify_all();
}

bool AtSpiSession::open() {
    if (opened_) {
        return open_;
    }
    opened_ = true;
    switchOnAccessibility();
    // 0 connected now, 1 connected before; anything else found no bus, and libatspi cannot try again
    // within the process.
    const int result = atspi_init();
    if (result != 0 && result != 1) {
        return false;
    }
    // Its own timers and deferred messages too.
    atspi_set_main_context(context_);
    // Screen readers follow focus by its events, for no search of a large tree finds it quickly; every
    // toolkit reports them once a listener is registered. The listener lives as long as the process.
    AtspiEventListener* listener = atspi_event_listener_new(&AtSpiSession::focusChanged, this, nullptr);
    GError* error = nullptr;
    atspi_event_listener_register(listener, "object:state-changed:focused", &error);
    g_clear_error(&error);
    open_ = true;
    return true;
}

void AtSpiSession::focusChanged(AtspiEvent* event, void* data) {
    auto* session = static_cast<AtSpiSession*>(data);
    AtspiAccessible* source = event->source;
    if (source != nullptr && event->detail1 != 0) {
        if (session->focused_ != nullptr) {
            g_object_unref(session->focused_);
        }
        session->focused_ = ATSPI_ACCESSIBLE(g_object_ref(source));
    } else if (source != nullptr && source == session->focused_) {
        g_object_unref(session->focused_);
        session->focused_ = nullptr;
    }
    // The listener owns each event it is given.
    g_boxed_free(atspi_event_get_type(), event);
}

AtspiAccessible* AtSpiSession::lastFocused() {
    return focused_ == nullptr ? nullptr : ATSPI_ACCESSIBLE(g_object_ref(focused_));
}

void AtSpiSession::dispatchPending() {
    for (int round = 0; round < 1000 && g_main_context_iteration(context_, FALSE); ++round) {
    }
}

void setRequestTimeout(std::chrono::milliseconds timeout) {
    const auto milliseconds = static_cast<gint>(timeout.count());
    atspi_set_timeout(milliseconds, milliseconds);
}

} // namespace platform::atspi_internal

// libatspi sets up the direct connection it opens to each GTK application (and its first connection to
// the bus) on the process's default main context, whatever main context it was given: the one the
// application's main loop dispatches on the main thread. Dispatched there while the session's thread
// uses it, the connection deadlocks both threads. libatspi calls this, its own public function, through
// the dynamic linker, which looks in the module before the libraries it brings: exported from the module,
// this definition takes those calls and hands the session's context instead.
extern "C" __attribute__((visibility("default"))) void
atspi_dbus_connection_setup_with_g_main(DBusConnection* connection, GMainContext* context) {
    using Setup = void (*)(DBusConnection*, GMainContext*);
    static const auto librarySetup =
        reinterpret_cast<Setup>(dlsym(RTLD_NEXT, "atspi_dbus_connection_setup_with_g_main"));
    if (librarySetup == nullptr) {
        return;
    }
    GMainContext* session = platform::atspi_internal::sessionContext.load();
    if (session != nullptr && (context == nullptr || context == g_main_context_default())) {
        context = session;
    }
    librarySetup(connection, context);
}
