#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "Core/Store/DatabaseValue.h"
#include "Core/Store/Row.h"

struct sqlite3;
struct sqlite3_stmt;

namespace tamsel {

class Database;
class SteppedRow;

struct DatabaseConfiguration {
    // Create the file when it is missing; without this, opening a missing file fails
    // and creates nothing.
    bool createIfMissing = true;
    // "PRAGMA foreign_keys = ON" when the connection opens.
    bool foreignKeysEnabled = true;
    // How long a statement waits for another connection's lock before it fails with
    // SQLITE_BUSY; zero fails at once.
    std::chrono::milliseconds busyTimeout{0};
    // Reads only, and leaves the file and the files beside it (the write-ahead log and
    // its index) as they are, whatever state another process left them in; implies
    // not creating the file. See Database::Database.
    bool readOnly = false;
    // Run once right after the connection opens (journal mode, query-only mode).
    std::function<void(Database&)> prepareDatabase;
};

enum class TransactionKind {
    // Takes the write lock at the first write; for reads.
    deferred,
    // Takes the write lock at once, so a write transaction never fails half-way for
    // want of it.
    immediate,
};

// One SQLite connection. Not thread-safe: DatabaseQueue serializes the use of it.
//
// Statements take positional "?" arguments only, and one statement per call; SQL is
// always fixed text, values always travel as arguments. Several statements without
// arguments (a migration script) go through executeScript.
//
// The connection records which tables each committed transaction changed, for the
// store's observation of query results.
class Database {
    class Statement;

public:
    // A read-only connection to a file whose write-ahead log exists (a writer runs, or
    // one was killed before it could checkpoint) opens the file and the log's index
    // read-only and never checkpoints, so nothing of the writer's is touched. Without a
    // log (no writer since the last clean close), SQLite needs one to read a file in
    // write-ahead mode, so the connection opens read-write in query-only mode: the empty
    // log it makes goes away again when it closes, and a log that another connection
    // filled meanwhile stays for that writer to checkpoint. Where no log can be made (a
    // read-only folder or file), no writer can run either, and the file is opened as
    // immutable.
    Database(const std::filesystem::path& path, const DatabaseConfiguration& configuration);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    const std::filesystem::path& path() const { return path_; }

    void execute(std::string_view sql, const StatementArguments& arguments = {});
    void executeScript(std::string_view sql);
    std::vector<Row> fetchAll(std::string_view sql, const StatementArguments& arguments = {});
    // Hands each row to `visit` as it is stepped to, keeping none: a long result is read in the room of
    // one row. An exception from `visit` ends the statement and goes on to the caller.
    void forEachRow(std::string_view sql, const StatementArguments& arguments,
                    const std::function<void(Row)>& visit);
    // The same without a Row: `visit` reads the columns where SQLite holds them, valid only during the
    // call, so that a long result becomes records without a copy of every value on the way.
    void forEachSteppedRow(std::string_view sql, const StatementArguments& arguments,
                           const std::function<void(const SteppedRow&)>& visit);
    std::optional<Row> fetchOne(std::string_view sql, const StatementArguments& arguments = {});

    // One statement compiled once and run as often as needed with other arguments, for a read that asks
    // the same of many keys: compiling the SQL costs more than running it on a few rows. It belongs to
    // this connection and goes before it.
    class PreparedStatement {
    public:
        ~PreparedStatement();
        PreparedStatement(PreparedStatement&&) noexcept;
        PreparedStatement& operator=(PreparedStatement&&) = delete;

        // As Database's own of the same names, but for the compiling.
        void forEachRow(const StatementArguments& arguments, const std::function<void(Row)>& visit);
        void forEachSteppedRow(const StatementArguments& arguments,
                               const std::function<void(const SteppedRow&)>& visit);
        std::optional<Row> fetchOne(const StatementArguments& arguments);

    private:
        friend class Database;
        explicit PreparedStatement(std::unique_ptr<Statement> statement);

        std::unique_ptr<Statement> statement_;
        std::shared_ptr<const std::vector<std::string>> columnNames_;
    };
    PreparedStatement prepare(std::string_view sql);

    // Rows inserted, updated or deleted by the most recent statement (triggers excluded).
    std::int64_t changesCount() const;
    std::int64_t lastInsertedRowID() const;
    bool isInsideTransaction() const;

    // Runs `body` inside one transaction: all of it commits, or, when it throws, none of
    // it does and the error goes on to the caller. Transactions do not nest.
    template <typename Body> std::invoke_result_t<Body&> inTransaction(TransactionKind kind, Body&& body) {
        beginTransaction(kind);
        try {
            if constexpr (std::is_void_v<std::invoke_result_t<Body&>>) {
                body();
                commit();
            } else {
                auto result = body();
                commit();
                return result;
            }
        } catch (...) {
            rollback();
            throw;
        }
    }

    // Names of the tables that transactions committed since the last call changed.
    std::set<std::string> takeCommittedTableChanges();

private:
    friend class Statement;

    void beginTransaction(TransactionKind kind);
    void commit();
    void rollback() noexcept;
    void noteStatementFinished(bool succeeded);
    void forEachStatementRow(std::string_view sql, const StatementArguments& arguments,
                             const std::function<void(sqlite3_stmt*)>& visit);

    static void onUpdate(void* context, int operation, const char* database, const char* table,
                         long long rowID);
    static int onCommit(void* context);
    static void onRollback(void* context);
    static int authorize(void* context, int action, const char* table, const char*, const char*, const char*);

    std::filesystem::path path_;
    sqlite3* handle_ = nullptr;
    // A read-only connection opened read-write: it must not checkpoint another's log.
    bool keepsFilledLogOnClose_ = false;
    // Tables changed by the transaction under way, by the one being committed, and by
    // committed ones not yet taken.
    std::set<std::string> pendingTables_;
    std::set<std::string> committingTables_;
    std::set<std::string> committedTables_;
    // The table of the DROP TABLE being prepared, whose own DELETE check must pass.
    std::string droppingTable_;
};

} // namespace tamsel
