#pragma once

#include <memory>

#include "Platform/Concurrency/AsyncStreamCore.h"

namespace platform {

// A channel from any number of producers to one consumer, with a buffering policy, yield results, an
// explicit end and a termination handler. The producer side is the copyable Continuation; the consumer
// side is the move-only stream, read with a blocking next(). `Throwing` streams can end with an error,
// which next() rethrows after the buffered elements; use the AsyncStream / AsyncThrowingStream aliases.
//
// Lifetime: when the last copy of the continuation goes away the stream finishes; when the stream object
// goes away it is cancelled. Either way the termination handler runs exactly once.
// Only one thread may call next() at a time; producers may call from any thread.
template <class T, bool Throwing> class BasicAsyncStream {
    using Core = detail::AsyncStreamCore<T>;

public:
    using TerminationHandler = typename Core::TerminationHandler;

    // The producer side; every copy feeds the same stream.
    class Continuation {
    public:
        // Offers an element to the stream; see YieldResult for what became of it. Never blocks.
        YieldResult<T> yield(T element) const { return owner_->core->yield(std::move(element)); }

        // Ends the stream: no more elements are accepted, buffered ones are still delivered. Idempotent.
        void finish() const { owner_->core->finish(nullptr); }

        // Ends the stream with an error, which next() rethrows once the buffered elements are read.
        void finish(std::exception_ptr error) const requires Throwing {
            owner_->core->finish(std::move(error));
        }

        // Sets the handler run once when the stream finishes or is cancelled (at once if it already has).
        // It runs on the thread that ends the stream, with no lock held; it must not throw.
        void onTermination(TerminationHandler handler) const {
            owner_->core->setOnTermination(std::move(handler));
        }

    private:
        friend class BasicAsyncStream;

        // Shared by all copies; its destruction means the producers are gone.
        struct Owner {
            std::shared_ptr<Core> core;
            ~Owner() { core->finish(nullptr); }
        };

        explicit Continuation(std::shared_ptr<Core> core)
            : owner_(std::make_shared<Owner>(std::move(core))) {}

        std::shared_ptr<Owner> owner_;
    };

    // Makes a new stream and its producer side.
    static std::pair<BasicAsyncStream, Continuation>
    makeStream(BufferingPolicy policy = BufferingPolicy::unbounded()) {
        auto core = std::make_shared<Core>(policy);
        return {BasicAsyncStream(core), Continuation(core)};
    }

    BasicAsyncStream(BasicAsyncStream&&) noexcept = default;
    BasicAsyncStream& operator=(BasicAsyncStream&& other) noexcept {
        if (this != &other) {
            cancelIfOwned();
            core_ = std::move(other.core_);
        }
        return *this;
    }
    BasicAsyncStream(const BasicAsyncStream&) = delete;
    BasicAsyncStream& operator=(const BasicAsyncStream&) = delete;

    // Dropping the stream means the consumer is gone: the stream is cancelled.
    ~BasicAsyncStream() { cancelIfOwned(); }

    // Blocks for the next element. Returns nullopt once the stream has ended and its buffer is drained, and
    // also when `stop` is requested, which cancels the stream. A throwing stream's error is rethrown once.
    std::optional<T> next(std::stop_token stop = {}) { return core_->next(std::move(stop)); }

    // Stops consuming: discards unread elements, runs the handler with `cancelled`; later yields report
    // terminated and next() returns nullopt. Safe from any thread, for example to unblock next().
    void cancel() { core_->cancel(); }

private:
    explicit BasicAsyncStream(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    void cancelIfOwned() {
        if (core_) {
            core_->cancel();
        }
    }

    std::shared_ptr<Core> core_;
};

// A stream that ends only by finishing or cancellation.
template <class T> using AsyncStream = BasicAsyncStream<T, false>;

// A stream that may end with an error.
template <class T> using AsyncThrowingStream = BasicAsyncStream<T, true>;

} // namespace platform
