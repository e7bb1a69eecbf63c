// GLib's headers stay out of any batch with Qt: this folder holds no Qt code.
#include <gio/gio.h>

#include <future>
#include <mutex>
#include <thread>
#include <utility>

#include "Platform/Desktop/GLib/Gio/GNetworkPathMonitor.h"

namespace platform {

// A thread running a main context of its own, where the system's monitor is made, so that its signals
// are dispatched whatever loop (or none) the rest of the process runs.
class GNetworkPathMonitor::Loop {
public:
    Loop() : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)) {}
    ~Loop() {
        // Quitting from the loop's own thread, so that a loop not yet running cannot miss it.
        g_main_context_invoke(
            context_,
            [](gpointer loop) {
                g_main_loop_quit(static_cast<GMainLoop*>(loop));
                return gboolean(G_SOURCE_REMOVE);
            },
            loop_);
        if (thread_.joinable()) {
            thread_.join();
        }
        g_main_loop_unref(loop_);
        g_main_context_unref(context_);
    }
    Loop(const Loop&) = delete;
    Loop& operator=(const Loop&) = delete;

    // GIO's default monitor, made on the loop's thread (a reference for the caller).
    GNetworkMonitor* start() {
        std::promise<GNetworkMonitor*> made;
        std::future<GNetworkMonitor*> monitor = made.get_future();
        thread_ = std::thread([this, &made] {
            g_main_context_push_thread_default(context_);
            made.set_value(G_NETWORK_MONITOR(g_object_ref(g_network_monitor_get_default())));
            g_main_loop_run(loop_);
            g_main_context_pop_thread_default(context_);
        });
        return monitor.get();
    }

private:
    GMainContext* context_;
    GMainLoop* loop_;
    std::thread thread_;
};

// One watch: handlers connected to the monitor's signals. Its state outlives the connection, since an
// emission on another thread may still hold it when the watch goes; the lock and the flag make sure
// that once the watch is gone the handler never runs again.
class GNetworkPathMonitor::GioWatch final : public PathMonitor::Watch {
public:
    GioWatch(GNetworkMonitor* monitor, UpdateHandler update)
        : monitor_(G_NETWORK_MONITOR(g_object_ref(monitor))), state_(std::make_shared<State>()) {
        state_->update = std::move(update);
        // The first update goes out before any signal's, which waits for the lock.
        std::lock_guard lock(state_->mutex);
        handlers_[0] =
            g_signal_connect_data(monitor_, "network-changed", G_CALLBACK(&GioWatch::changed),
                                  new std::shared_ptr<State>(state_), &GioWatch::release, GConnectFlags(0));
        // NetworkManager's answer changes the property alone, with no "network-changed".
        handlers_[1] = g_signal_connect_data(
            monitor_, "notify::network-available", G_CALLBACK(&GioWatch::availabilityChanged),
            new std::shared_ptr<State>(state_), &GioWatch::release, GConnectFlags(0));
        state_->update(status(g_network_monitor_get_network_available(monitor_)));
    }

    ~GioWatch() override {
        for (const gulong handler : handlers_) {
            g_signal_handler_disconnect(monitor_, handler);
        }
        {
            std::lock_guard lock(state_->mutex);
            state_->live = false;
        }
        g_object_unref(monitor_);
    }

    GioWatch(const GioWatch&) = delete;
    GioWatch& operator=(const GioWatch&) = delete;

private:
    struct State {
        std::mutex mutex;
        UpdateHandler update;
        bool live = true;
    };

    static PathStatus status(gboolean available) {
        return available ? PathStatus::satisfied : PathStatus::unsatisfied;
    }

    static void changed(GNetworkMonitor* /*monitor*/, gboolean available, gpointer data) {
        tell(**static_cast<std::shared_ptr<State>*>(data), available);
    }

    static void availabilityChanged(GNetworkMonitor* monitor, GParamSpec* /*property*/, gpointer data) {
        tell(**static_cast<std::shared_ptr<State>*>(data), g_network_monitor_get_network_available(monitor));
    }

    static void tell(State& state, gboolean available) {
        std::lock_guard lock(state.mutex);
        if (state.live) {
            state.update(status(available));
        }
    }

    static void release(gpointer data, GClosure* /*closure*/) {
        delete static_cast<std::shared_ptr<State>*>(data);
    }

    GNetworkMonitor* monitor_;
    std::shared_ptr<State> state_;
    gulong handlers_[2] = {0, 0};
};

GNetworkPathMonitor::GNetworkPathMonitor() : loop_(std::make_unique<Loop>()) {
    monitor_ = loop_->start();
}

GNetworkPathMonitor::GNetworkPathMonitor(GNetworkMonitor* monitor)
    : monitor_(G_NETWORK_MONITOR(g_object_ref(monitor))) {}

GNetworkPathMonitor::~GNetworkPathMonitor() {
    loop_.reset();
    g_object_unref(monitor_);
}

std::unique_ptr<PathMonitor::Watch> GNetworkPathMonitor::start(UpdateHandler update) {
    return std::make_unique<GioWatch>(monitor_, std::move(update));
}

} // namespace platform
