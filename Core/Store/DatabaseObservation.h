#pragma once

#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <utility>

#include "Core/Store/DatabaseQueue.h"
#include "Platform/Concurrency/AsyncStream.h"

namespace tamsel {

// Watches one query's results. It runs the query once at start, on the caller's thread,
// and again after every committed write that changed one of its tables, each time
// inside a read on the queue, on a thread of its own; writes that commit while a run is under way are
// answered together by one more run. Writers are never held up: a commit only marks
// the observation as changed.
class DatabaseObservation : public std::enable_shared_from_this<DatabaseObservation> {
public:
    // Runs the query on the open connection and hands its result on.
    using Run = std::function<void(Database&)>;
    // Told the error of a run that threw; no run follows.
    using Failure = std::function<void(std::exception_ptr)>;

    static std::shared_ptr<DatabaseObservation> make(std::shared_ptr<DatabaseQueue> queue,
                                                     std::set<std::string> tables, Run run, Failure failure);

    ~DatabaseObservation();
    DatabaseObservation(const DatabaseObservation&) = delete;
    DatabaseObservation& operator=(const DatabaseObservation&) = delete;

    void start();
    // No run starts after this. Called from any thread but the observation's own, it
    // also waits for a run under way to end, so no query of it runs afterwards. Call it
    // once.
    void cancel();

private:
    DatabaseObservation(std::shared_ptr<DatabaseQueue> queue, std::set<std::string> tables, Run run,
                        Failure failure);

    void markChanged();
    void loop(std::stop_token stop);

    std::shared_ptr<DatabaseQueue> queue_;
    const std::set<std::string> tables_;
    Run run_;
    Failure failure_;
    std::optional<DatabaseQueue::ObserverID> observerID_;

    std::mutex mutex_;
    std::condition_variable_any changed_;
    // A commit since the last run asks for another.
    bool dirty_ = false;
    std::jthread thread_;
};

// A stream of a query's results: the current one at once, then one after every commit
// that touched `tables`, buffered without bound until the consumer takes them. Ending
// the stream (cancelling or dropping it) stops the observation. A failing query ends a
// throwing stream with its error and a plain stream quietly.
template <typename Value, bool Throwing>
platform::BasicAsyncStream<Value, Throwing> observeQuery(std::shared_ptr<DatabaseQueue> queue,
                                                         std::set<std::string> tables,
                                                         std::function<Value(Database&)> fetch) {
    using Stream = platform::BasicAsyncStream<Value, Throwing>;
    auto [stream, continuation] = Stream::makeStream(platform::BufferingPolicy::unbounded());
    auto observation = DatabaseObservation::make(
        std::move(queue), std::move(tables),
        [continuation, fetch = std::move(fetch)](Database& database) { continuation.yield(fetch(database)); },
        [continuation](std::exception_ptr error) {
            if constexpr (Throwing) {
                continuation.finish(std::move(error));
            } else {
                continuation.finish();
            }
        });
    continuation.onTermination([observation](platform::TerminationReason) { observation->cancel(); });
    observation->start();
    return std::move(stream);
}

} // namespace tamsel
