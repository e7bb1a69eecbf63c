#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

namespace platform {

// A body running on a thread of its own that others can cancel (through its stop token) and wait for.
// Handles are shared: the last one to go cancels the body and waits for it, except on the body's own
// thread, where the thread is left to run out by itself.
class Task {
public:
    using Body = std::function<void(std::stop_token)>;

    static std::shared_ptr<Task> start(Body body);
    ~Task();
    Task(const Task&) = delete;
    Task& operator=(const Task&) = delete;

    void cancel() { thread_.request_stop(); }
    // Returns once the body has returned. Waiting for oneself would never return: it throws
    // std::logic_error instead.
    void wait() const;
    bool isFinished() const;
    bool isCurrent() const { return std::this_thread::get_id() == thread_.get_id(); }

private:
    struct State {
        mutable std::mutex mutex;
        mutable std::condition_variable finishedChanged;
        bool finished = false;
    };

    Task() = default;

    std::shared_ptr<State> state_ = std::make_shared<State>();
    std::jthread thread_;
};

} // namespace platform
