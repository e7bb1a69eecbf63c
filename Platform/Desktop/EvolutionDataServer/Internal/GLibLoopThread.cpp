#include "Platform/Desktop/EvolutionDataServer/Internal/GLibLoopThread.h"

#include <condition_variable>
#include <exception>
#include <mutex>

namespace platform::evolution {
namespace {

// One call of run(), waited for by its caller.
struct LoopWork {
    const std::function<void()>& work;
    std::mutex mutex;
    std::condition_variable finished;
    bool done = false;
    std::exception_ptr error;
};

gboolean runLoopWork(gpointer data) {
    auto* call = static_cast<LoopWork*>(data);
    try {
        call->work();
    } catch (...) {
        call->error = std::current_exception();
    }
    std::lock_guard lock(call->mutex);
    call->done = true;
    call->finished.notify_one();
    return G_SOURCE_REMOVE;
}

gboolean quitLoop(gpointer loop) {
    g_main_loop_quit(static_cast<GMainLoop*>(loop));
    return G_SOURCE_REMOVE;
}

} // namespace

GLibLoopThread::GLibLoopThread()
    : context_(g_main_context_new()), loop_(g_main_loop_new(context_, FALSE)), thread_([this] {
          g_main_context_push_thread_default(context_);
          g_main_loop_run(loop_);
          g_main_context_pop_thread_default(context_);
      }) {}

GLibLoopThread::~GLibLoopThread() {
    // Queued behind all earlier work, and run only once the loop runs: a quit before the loop started
    // would be lost.
    g_main_context_invoke(context_, quitLoop, loop_);
    thread_.join();
    g_main_loop_unref(loop_);
    g_main_context_unref(context_);
}

void GLibLoopThread::run(const std::function<void()>& work) {
    if (isCurrent()) {
        work();
        return;
    }
    LoopWork call{work};
    g_main_context_invoke(context_, runLoopWork, &call);
    std::unique_lock lock(call.mutex);
    call.finished.wait(lock, [&call] { return call.done; });
    if (call.error) {
        std::rethrow_exception(call.error);
    }
}

} // namespace platform::evolution
