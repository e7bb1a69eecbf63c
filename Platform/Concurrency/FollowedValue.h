#pragma once

#include <utility>
#include <vector>

#include "Platform/Concurrency/AsyncStream.h"

namespace platform {

// A value and the streams that follow it: each stream starts with the value as it stands when asked for,
// then gets every change in order. Not thread-safe: its owner calls it under its own lock, so that the
// order of the changes stands.
template <class T> class FollowedValue {
public:
    explicit FollowedValue(T initial = T()) : value_(std::move(initial)) {}

    const T& value() const { return value_; }

    // A new unbounded stream of the value now and every later change; already finished once finishAll()
    // has run.
    AsyncStream<T> follow() {
        auto [stream, continuation] = AsyncStream<T>::makeStream();
        continuation.yield(value_);
        if (finished_) {
            continuation.finish();
        } else {
            continuations_.push_back(std::move(continuation));
        }
        return std::move(stream);
    }

    // Takes `value` and sends it to every stream, unless it is the value already.
    void set(T value) {
        if (value_ == value) {
            return;
        }
        value_ = std::move(value);
        for (const auto& continuation : continuations_) {
            continuation.yield(value_);
        }
    }

    // Finishes every stream; the value still changes, but no stream hears of it.
    void finishAll() {
        finished_ = true;
        for (const auto& continuation : continuations_) {
            continuation.finish();
        }
        continuations_.clear();
    }

private:
    T value_;
    std::vector<typename AsyncStream<T>::Continuation> continuations_;
    bool finished_ = false;
};

} // namespace platform
