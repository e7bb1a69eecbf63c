#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <type_traits>

#include "Core/Store/Database.h"

namespace tamsel {

// The one connection of a store and the serial access to it: every read and write runs
// whole, one after another, on whichever thread asks (the caller blocks meanwhile).
//
// A write runs in one immediate transaction; a read runs in one deferred transaction
// with the connection in query-only mode, so it sees a consistent snapshot of what was
// committed before it and cannot write. After a write commits, the change observers
// learn which tables it changed, with the connection already free again, so an
// observer may read at once.
//
// Operations must not call back into their own queue (that would deadlock); doing so
// fails with a DatabaseError instead.
class DatabaseQueue {
public:
    using ChangeObserver = std::function<void(const std::set<std::string>& changedTables)>;
    using ObserverID = std::uint64_t;

    explicit DatabaseQueue(std::unique_ptr<Database> database);
    ~DatabaseQueue();
    DatabaseQueue(const DatabaseQueue&) = delete;
    DatabaseQueue& operator=(const DatabaseQueue&) = delete;

    template <typename Body> std::invoke_result_t<Body&, Database&> read(Body&& body) {
        return perform(&DatabaseQueue::performRead, body);
    }

    template <typename Body> std::invoke_result_t<Body&, Database&> write(Body&& body) {
        return perform(&DatabaseQueue::performWrite, body);
    }

    // Called from the writing thread after each write that changed rows; observers must
    // not throw.
    ObserverID addChangeObserver(ChangeObserver observer);
    void removeChangeObserver(ObserverID id);

    // How many committed writes of this queue changed `table`. Asked inside one of its operations, the
    // count is that of the writes the operation sees, so a reader can tell whether a table changed since
    // an earlier read without reading it; asked outside one, it fails with a DatabaseError.
    std::uint64_t commitsChanging(const std::string& table) const;
    // Closes the connection once the operation under way has ended; every later operation fails with a
    // DatabaseError. Closing again does nothing.
    void close();

    // Tells this queue from every other one of the process, those closed before it included.
    std::uint64_t serial() const { return serial_; }

private:
    using Operation = void (DatabaseQueue::*)(const std::function<void(Database&)>&);

    template <typename Body> std::invoke_result_t<Body&, Database&> perform(Operation operation, Body& body) {
        using Result = std::invoke_result_t<Body&, Database&>;
        if constexpr (std::is_void_v<Result>) {
            (this->*operation)([&](Database& database) { body(database); });
        } else {
            std::optional<Result> result;
            (this->*operation)([&](Database& database) { result.emplace(body(database)); });
            return std::move(*result);
        }
    }

    void performRead(const std::function<void(Database&)>& body);
    void performWrite(const std::function<void(Database&)>& body);
    std::unique_lock<std::mutex> acquire();
    void notifyObservers(const std::set<std::string>& changedTables);

    std::unique_ptr<Database> database_;
    const std::uint64_t serial_;
    // Counted under `mutex_` as each write commits.
    std::map<std::string, std::uint64_t, std::less<>> commitsByTable_;
    // Whether the connection was opened query-only; reads then leave the mode as it is.
    bool connectionIsQueryOnly_ = false;
    std::mutex mutex_;
    std::atomic<std::thread::id> owner_;

    std::mutex observersMutex_;
    std::map<ObserverID, std::shared_ptr<const ChangeObserver>> observers_;
    ObserverID nextObserverID_ = 1;
};

} // namespace tamsel
