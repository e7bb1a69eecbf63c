/*
 * Gives callers turns on one connection: performRead and performWrite lock it through acquire,
 * mark the calling thread as owner and run the body in a transaction. The mark lets acquire refuse
 * re-entry and commitsChanging insist on being called inside an operation. After a write commits,
 * the changed tables raise their counts under the lock, then go to the observers once it is
 * released. Observers have a mutex of their own, so registering one does not wait for a running
 * operation.
 */
#include "Core/Store/DatabaseQueue.h"

#include <vector>

#include <sqlite3.h>

#include "Core/Store/DatabaseError.h"

namespace tamsel {

namespace {

// Clears the owner mark when an operation ends, however it ends.
struct OwnerMark {
    std::atomic<std::thread::id>& owner;
    explicit OwnerMark(std::atomic<std::thread::id>& mark) : owner(mark) {
        owner = std::this_thread::get_id();
    }
    ~OwnerMark() { owner = std::thread::id(); }
};

std::atomic<std::uint64_t> queuesMade{0};

} // namespace

DatabaseQueue::DatabaseQueue(std::unique_ptr<Database> database)
    : database_(std::move(database)), serial_(++queuesMade) {
    auto row = database_->fetchOne("PRAGMA query_only");
    connectionIsQueryOnly_ = row && row->integer("query_only") != 0;
    // Changes made before the queue existed (migrations) are nobody's news.
    database_->takeCommittedTableChanges();
}

DatabaseQueue::~DatabaseQueue() = default;

std::unique_lock<std::mutex> DatabaseQueue::acquire() {
    // Tested before locking, because std::mutex is not recursive and a nested call would wait for
    // its own thread.
    if (owner_.load() == std::this_thread::get_id()) {
        throw DatabaseError(SQLITE_MISUSE, "a database operation called back into its own queue");
    }
    std::unique_lock lock(mutex_);
    if (!database_) {
        throw DatabaseError(SQLITE_MISUSE, "the store is closed");
    }
    return lock;
}

void DatabaseQueue::close() {
    // Waits for a running operation; later ones find no connection in acquire and throw.
    std::lock_guard lock(mutex_);
    database_.reset();
}

void DatabaseQueue::performRead(const std::function<void(Database&)>& body) {
    std::unique_lock lock = acquire();
    // Declared after the lock, so it is cleared before the mutex is released and cannot wipe the
    // next owner's mark.
    OwnerMark mark(owner_);
    Database& database = *database_;
    if (connectionIsQueryOnly_) {
        database.inTransaction(TransactionKind::deferred, [&] { body(database); });
        return;
    }
    database.execute("PRAGMA query_only = ON");
    try {
        database.inTransaction(TransactionKind::deferred, [&] { body(database); });
    } catch (...) {
        database.execute("PRAGMA query_only = OFF");
        throw;
    }
    database.execute("PRAGMA query_only = OFF");
}

void DatabaseQueue::performWrite(const std::function<void(Database&)>& body) {
    std::set<std::string> changedTables;
    {
        std::unique_lock lock = acquire();
        OwnerMark mark(owner_);
        Database& database = *database_;
        try {
            database.inTransaction(TransactionKind::immediate, [&] { body(database); });
        } catch (...) {
            database.takeCommittedTableChanges();
            throw;
        }
        changedTables = database.takeCommittedTableChanges();
        // One per commit, not per row: a write that changes five rows of one table adds 1 to its
        // count.
        for (const std::string& table : changedTables) {
            ++commitsByTable_[table];
        }
    }
    // Lock and owner mark are gone by now, so an observer may use the queue itself.
    if (!changedTables.empty()) {
        notifyObservers(changedTables);
    }
}

std::uint64_t DatabaseQueue::commitsChanging(const std::string& table) const {
    // Only the thread that holds the connection reads the counts while no write can change them.
    if (owner_.load() != std::this_thread::get_id()) {
        throw DatabaseError(SQLITE_MISUSE, "commit counts are read inside an operation of their queue");
    }
    const auto found = commitsByTable_.find(table);
    return found == commitsByTable_.end() ? 0 : found->second;
}

DatabaseQueue::ObserverID DatabaseQueue::addChangeObserver(ChangeObserver observer) {
    std::lock_guard lock(observersMutex_);
    ObserverID id = nextObserverID_++;
    observers_.emplace(id, std::make_shared<const ChangeObserver>(std::move(observer)));
    return id;
}

void DatabaseQueue::removeChangeObserver(ObserverID id) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(id);
}

void DatabaseQueue::notifyObservers(const std::set<std::string>& changedTables) {
    // Copied so that an observer can add or remove observers without deadlocking; one removed
    // after the copy is still called this time.
    std::vector<std::shared_ptr<const ChangeObserver>> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [id, observer] : observers_) {
            observers.push_back(observer);
        }
    }
    for (const auto& observer : observers) {
        (*observer)(changedTables);
    }
}

} // namespace tamsel
