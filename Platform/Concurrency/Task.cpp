/*
 * Runs a body on its own jthread and records its end in a State shared by thread and handle, which
 * wait() and isFinished() read under its mutex.
 */
#include "Platform/Concurrency/Task.h"

#include <stdexcept>

namespace platform {

std::shared_ptr<Task> Task::start(Body body) {
    std::shared_ptr<Task> task(new Task());
    // The thread keeps its own reference to the state, so it may outlive the handle.
    task->thread_ = std::jthread([state = task->state_, body = std::move(body)](std::stop_token stop) {
        body(std::move(stop));
        std::lock_guard lock(state->mutex);
        state->finished = true;
        state->finishedChanged.notify_all();
    });
    return task;
}

Task::~Task() {
    thread_.request_stop();
    // On other threads the jthread member's destructor joins. A thread cannot join itself, so here
    // it is detached, and its own reference keeps the State alive.
    if (isCurrent()) {
        thread_.detach();
    }
}

void Task::wait() const {
    if (isCurrent()) {
        throw std::logic_error("a task cannot wait for itself");
    }
    std::unique_lock lock(state_->mutex);
    state_->finishedChanged.wait(lock, [&] { return state_->finished; });
}

bool Task::isFinished() const {
    std::lock_guard lock(state_->mutex);
    return state_->finished;
}

} // namespace platform
