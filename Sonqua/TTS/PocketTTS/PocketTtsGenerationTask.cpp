#include "Sonqua/TTS/PocketTTS/PocketTtsGenerationTask.h"

#include <mutex>
#include <utility>

namespace sonqua {

namespace {

// Holds the task until its body has returned; the body lets go of it on its own thread, which detaches.
struct TaskSlot {
    std::mutex mutex;
    std::shared_ptr<platform::Task> task;
    bool bodyReturned = false;
};

} // namespace

std::weak_ptr<platform::Task> startDetachedGenerationTask(platform::Task::Body body) {
    auto slot = std::make_shared<TaskSlot>();
    std::shared_ptr<platform::Task> task =
        platform::Task::start([slot, body = std::move(body)](std::stop_token stop) {
            body(std::move(stop));
            std::shared_ptr<platform::Task> self;
            {
                const std::scoped_lock lock(slot->mutex);
                slot->bodyReturned = true;
                self = std::move(slot->task);
            }
        });
    std::weak_ptr<platform::Task> handle = task;
    const std::scoped_lock lock(slot->mutex);
    if (!slot->bodyReturned) {
        slot->task = std::move(task);
    }
    return handle;
}

} // namespace sonqua
