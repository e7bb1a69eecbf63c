#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <stop_token>
#include <type_traits>
#include <utility>
#include <variant>

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"

namespace tamsel::app {

// A main-thread operation's optional last argument: run on the main queue once the operation is done.
using Completion = std::function<void()>;

// Posts `completion`, when there is one, to `queue`.
inline void postCompletion(platform::MainQueue& queue, Completion completion) {
    if (completion) {
        queue.async(std::move(completion));
    }
}

// The handle of work the UI state started: cancelling it asks that work to stop, dropping it does not.
// Handles compare by identity.
using TaskHandle = std::stop_source;

// What a blocking step gave: its value, or the exception it threw, rethrown by get().
template <typename Value> class Awaited {
public:
    explicit Awaited(Value value) : result_(std::move(value)) {}
    explicit Awaited(std::exception_ptr error) : result_(std::move(error)) {}

    Value& get() {
        if (auto* error = std::get_if<std::exception_ptr>(&result_)) {
            std::rethrow_exception(*error);
        }
        return std::get<Value>(result_);
    }

private:
    std::variant<Value, std::exception_ptr> result_;
};

// One await of a main-thread operation: `step` blocks on `executor`, then `continuation` gets its result
// on `queue`. The continuation is dropped when `alive` has expired by then (its owner is gone).
template <typename Step, typename Continuation>
void awaitStep(platform::Executor& executor, platform::MainQueue& queue, std::weak_ptr<void> alive, Step step,
               Continuation continuation) {
    using Value = std::invoke_result_t<Step&>;
    executor.execute([&queue, alive = std::move(alive), step = std::move(step),
                      continuation = std::move(continuation)]() mutable {
        std::shared_ptr<Awaited<Value>> result;
        try {
            result = std::make_shared<Awaited<Value>>(step());
        } catch (...) {
            result = std::make_shared<Awaited<Value>>(std::current_exception());
        }
        queue.async([alive = std::move(alive), result = std::move(result),
                     continuation = std::move(continuation)]() mutable {
            if (!alive.expired()) {
                continuation(*result);
            }
        });
    });
}

} // namespace tamsel::app
