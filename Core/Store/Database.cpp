#include "Core/Store/Database.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <system_error>
#include <utility>

#include <sqlite3.h>
#include <unistd.h>

#include "Core/Store/DatabaseError.h"
#include "Core/Store/SteppedRow.h"
#include "Platform/Foundation/FileURL.h"

namespace tamsel {

namespace {

template <typename... Visitors> struct Overloaded : Visitors... { using Visitors::operator()...; };
template <typename... Visitors> Overloaded(Visitors...) -> Overloaded<Visitors...>;

// Once a process, before SQLite starts: nothing here asks how much memory SQLite holds, and keeping
// that count takes a global lock around every allocation, a few thousand of them for one read of a
// meeting. Refused, harmlessly, where SQLite was already started.
void configureSQLiteOnce() {
    static const bool configured = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)configured;
}

std::filesystem::path sideFile(const std::filesystem::path& path, std::string_view suffix) {
    std::filesystem::path side = path;
    side += suffix;
    return side;
}

bool sideFileExists(const std::filesystem::path& path, std::string_view suffix) {
    std::error_code error;
    return std::filesystem::exists(sideFile(path, suffix), error);
}

// The size of a file beside the database; 0 when there is none, unknown counts as filled.
std::uintmax_t sideFileSize(const std::filesystem::path& path, std::string_view suffix) {
    std::error_code error;
    std::uintmax_t size = std::filesystem::file_size(sideFile(path, suffix), error);
    if (error) {
        return error == std::errc::no_such_file_or_directory ? 0 : 1;
    }
    return size;
}

// Whether the file, and the log and index SQLite makes beside it, can be written.
bool canWriteBeside(const std::filesystem::path& path) {
    const std::filesystem::path folder = std::filesystem::absolute(path).parent_path();
    return ::access(path.c_str(), W_OK) == 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
}

// How a connection opens its file: SQLite's flags and file name, and what closing may do.
struct OpeningPlan {
    int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
    std::string name;
    bool checkpointsOnClose = true;
    bool keepsFilledLogOnClose = false;
};

OpeningPlan openingPlan(const std::filesystem::path& path, const DatabaseConfiguration& configuration) {
    OpeningPlan plan;
    plan.name = path.string();
    if (!configuration.readOnly) {
        plan.flags |= SQLITE_OPEN_READWRITE | (configuration.createIfMissing ? SQLITE_OPEN_CREATE : 0);
    } else if (!sideFileExists(path, "-wal") && !canWriteBeside(path)) {
        // No log, and none can be made: nobody can be writing, so the file is read as it lies.
        plan.flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        plan.name = platform::fileURLString(std::filesystem::absolute(path)) + "?immutable=1";
        plan.checkpointsOnClose = false;
    } else if (!sideFileExists(path, "-wal")) {
        plan.flags |= SQLITE_OPEN_READWRITE;
        plan.keepsFilledLogOnClose = true;
    } else {
        // The writer's index is mapped read-only; when no writer holds it, SQLite reads
        // the log into memory instead of rebuilding the index in the file.
        plan.flags |= SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
        plan.name = platform::fileURLString(std::filesystem::absolute(path));
        if (sideFileExists(path, "-shm")) {
            plan.name += "?readonly_shm=1";
        }
        plan.checkpointsOnClose = false;
    }
    return plan;
}

bool isBlank(std::string_view text) {
    return text.find_first_not_of(" \t\r\n;") == std::string_view::npos;
}

DatabaseValue columnValue(sqlite3_stmt* statement, int column) {
    switch (sqlite3_column_type(statement, column)) {
    case SQLITE_INTEGER:
        return DatabaseValue(static_cast<std::int64_t>(sqlite3_column_int64(statement, column)));
    case SQLITE_FLOAT:
        return DatabaseValue(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement, column));
        auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        return DatabaseValue(std::string(text ? text : "", text ? length : 0));
    }
    case SQLITE_BLOB: {
        const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement, column));
        auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement, column));
        return DatabaseValue(bytes ? DatabaseBlob(bytes, bytes + length) : DatabaseBlob{});
    }
    default:
        return DatabaseValue();
    }
}

// The row `statement` is on, with the column names the statement's first row found.
Row rowAt(sqlite3_stmt* statement, std::shared_ptr<const std::vector<std::string>>& columnNames) {
    const int columnCount = sqlite3_column_count(statement);
    if (!columnNames) {
        auto names = std::make_shared<std::vector<std::string>>();
        for (int column = 0; column < columnCount; ++column) {
            const char* name = sqlite3_column_name(statement, column);
            names->emplace_back(name ? name : "");
        }
        columnNames = std::move(names);
    }
    std::vector<DatabaseValue> values;
    values.reserve(static_cast<std::size_t>(columnCount));
    for (int column = 0; column < columnCount; ++column) {
        values.push_back(columnValue(statement, column));
    }
    return Row(columnNames, std::move(values));
}

} // namespace

// One prepared statement, finalized when it goes away.
class Database::Statement {
public:
    // Prepares the first statement of `sql`; `tail` receives the text after it. Text
    // holding no statement (blanks, comments) gives an empty Statement.
    Statement(Database& database, std::string_view sql, std::string_view& tail)
        : database_(database), sql_(sql) {
        if (sql.size() > static_cast<std::size_t>(INT_MAX)) {
            throw DatabaseError(SQLITE_TOOBIG, "statement too long");
        }
        const char* end = nullptr;
        int code = sqlite3_prepare_v3(database.handle_, sql.data(), static_cast<int>(sql.size()), 0,
                                      &statement_, &end);
        if (code != SQLITE_OK) {
            throw error(code);
        }
        tail = end ? sql.substr(static_cast<std::size_t>(end - sql.data())) : std::string_view();
        if (statement_) {
            sql_ = std::string(sql.substr(0, sql.size() - tail.size()));
        }
    }
    ~Statement() { sqlite3_finalize(statement_); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    bool isEmpty() const { return statement_ == nullptr; }

    void bind(const StatementArguments& arguments) {
        // A statement run before starts over, with none of its earlier values.
        sqlite3_reset(statement_);
        sqlite3_clear_bindings(statement_);
        int count = sqlite3_bind_parameter_count(statement_);
        if (static_cast<std::size_t>(count) != arguments.size()) {
            throw DatabaseError(SQLITE_RANGE,
                                "expected " + std::to_string(count) + " statement arguments, got " +
                                    std::to_string(arguments.size()),
                                std::string(sql_));
        }
        for (int index = 1; index <= count; ++index) {
            // "?NNN", ":name" and the like have names; only plain "?" is positional.
            if (sqlite3_bind_parameter_name(statement_, index) != nullptr) {
                throw DatabaseError(SQLITE_MISUSE, "only positional arguments are supported",
                                    std::string(sql_));
            }
            int code = std::visit(
                Overloaded{
                    [&](std::monostate) { return sqlite3_bind_null(statement_, index); },
                    [&](std::int64_t value) { return sqlite3_bind_int64(statement_, index, value); },
                    [&](double value) { return sqlite3_bind_double(statement_, index, value); },
                    [&](const std::string& value) {
                        return sqlite3_bind_text64(statement_, index, value.data(), value.size(),
                                                   SQLITE_TRANSIENT, SQLITE_UTF8);
                    },
                    [&](const DatabaseBlob& value) {
                        // A null pointer would bind NULL, so an empty blob is bound as one.
                        if (value.empty()) {
                            return sqlite3_bind_zeroblob(statement_, index, 0);
                        }
                        return sqlite3_bind_blob64(statement_, index, value.data(), value.size(),
                                                   SQLITE_TRANSIENT);
                    },
                },
                arguments[static_cast<std::size_t>(index - 1)].storage());
            if (code != SQLITE_OK) {
                throw error(code);
            }
        }
    }

    // Steps to the end, handing the statement on each row to `visit` when it is given.
    void run(const std::function<void(sqlite3_stmt*)>* visit) {
        while (true) {
            int code = sqlite3_step(statement_);
            if (code == SQLITE_DONE) {
                database_.noteStatementFinished(true);
                return;
            }
            if (code != SQLITE_ROW) {
                database_.noteStatementFinished(false);
                throw error(code);
            }
            if (!visit) {
                continue;
            }
            try {
                (*visit)(statement_);
            } catch (...) {
                // Abandoned: resetting or finalizing the statement undoes what it had not finished.
                database_.noteStatementFinished(false);
                sqlite3_reset(statement_);
                throw;
            }
        }
    }

    // Binds `arguments` and steps to the end; a statement kept for later runs holds nothing meanwhile.
    void runAgain(const StatementArguments& arguments, const std::function<void(sqlite3_stmt*)>& visit) {
        try {
            bind(arguments);
            run(&visit);
        } catch (...) {
            sqlite3_reset(statement_);
            throw;
        }
        sqlite3_reset(statement_);
    }

private:
    DatabaseError error(int code) const {
        return DatabaseError(code, sqlite3_errmsg(database_.handle_), std::string(sql_));
    }

    Database& database_;
    // Its own copy: a statement kept for later runs outlives the text it was made from.
    std::string sql_;
    sqlite3_stmt* statement_ = nullptr;
};

Database::Database(const std::filesystem::path& path, const DatabaseConfiguration& configuration)
    : path_(path) {
    const OpeningPlan plan = openingPlan(path, configuration);
    keepsFilledLogOnClose_ = plan.keepsFilledLogOnClose;
    configureSQLiteOnce();
    int code = sqlite3_open_v2(plan.name.c_str(), &handle_, plan.flags, nullptr);
    if (code != SQLITE_OK) {
        std::string message = handle_ ? sqlite3_errmsg(handle_) : sqlite3_errstr(code);
        sqlite3_close_v2(handle_);
        throw DatabaseError(code, message);
    }
    sqlite3_extended_result_codes(handle_, 1);
    if (!plan.checkpointsOnClose) {
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_busy_timeout(handle_, static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(
                                      configuration.busyTimeout.count(), 0, INT_MAX)));
    sqlite3_update_hook(handle_, &Database::onUpdate, this);
    sqlite3_commit_hook(handle_, &Database::onCommit, this);
    sqlite3_rollback_hook(handle_, &Database::onRollback, this);
    sqlite3_set_authorizer(handle_, &Database::authorize, this);
    try {
        if (configuration.readOnly) {
            execute("PRAGMA query_only = ON");
        }
        if (configuration.foreignKeysEnabled) {
            execute("PRAGMA foreign_keys = ON");
        }
        if (configuration.prepareDatabase) {
            configuration.prepareDatabase(*this);
        }
    } catch (...) {
        sqlite3_close_v2(handle_);
        throw;
    }
}

Database::~Database() {
    // The log holds frames this connection never wrote: they are the writer's to checkpoint.
    if (keepsFilledLogOnClose_ && sideFileSize(path_, "-wal") != 0) {
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    sqlite3_close_v2(handle_);
}

void Database::execute(std::string_view sql, const StatementArguments& arguments) {
    std::string_view tail;
    Statement statement(*this, sql, tail);
    if (statement.isEmpty() || !isBlank(tail)) {
        throw DatabaseError(SQLITE_MISUSE, "expected exactly one statement", std::string(sql));
    }
    statement.bind(arguments);
    statement.run(nullptr);
}

void Database::executeScript(std::string_view sql) {
    std::string_view remaining = sql;
    while (!isBlank(remaining)) {
        std::string_view tail;
        Statement statement(*this, remaining, tail);
        if (statement.isEmpty()) {
            return; // only comments are left
        }
        statement.bind({});
        statement.run(nullptr);
        remaining = tail;
    }
}

std::vector<Row> Database::fetchAll(std::string_view sql, const StatementArguments& arguments) {
    std::vector<Row> rows;
    forEachRow(sql, arguments, [&rows](Row row) { rows.push_back(std::move(row)); });
    return rows;
}

void Database::forEachRow(std::string_view sql, const StatementArguments& arguments,
                          const std::function<void(Row)>& visit) {
    std::shared_ptr<const std::vector<std::string>> columnNames;
    forEachStatementRow(sql, arguments,
                        [&](sqlite3_stmt* statement) { visit(rowAt(statement, columnNames)); });
}

void Database::forEachSteppedRow(std::string_view sql, const StatementArguments& arguments,
                                 const std::function<void(const SteppedRow&)>& visit) {
    forEachStatementRow(sql, arguments, [&visit](sqlite3_stmt* statement) { visit(SteppedRow(statement)); });
}

void Database::forEachStatementRow(std::string_view sql, const StatementArguments& arguments,
                                   const std::function<void(sqlite3_stmt*)>& visit) {
    std::string_view tail;
    Statement statement(*this, sql, tail);
    if (statement.isEmpty() || !isBlank(tail)) {
        throw DatabaseError(SQLITE_MISUSE, "expected exactly one statement", std::string(sql));
    }
    statement.bind(arguments);
    statement.run(&visit);
}

std::optional<Row> Database::fetchOne(std::string_view sql, const StatementArguments& arguments) {
    std::vector<Row> rows = fetchAll(sql, arguments);
    if (rows.empty()) {
        return std::nullopt;
    }
    return std::move(rows.front());
}

Database::PreparedStatement Database::prepare(std::string_view sql) {
    std::string_view tail;
    auto statement = std::make_unique<Statement>(*this, sql, tail);
    if (statement->isEmpty() || !isBlank(tail)) {
        throw DatabaseError(SQLITE_MISUSE, "expected exactly one statement", std::string(sql));
    }
    return PreparedStatement(std::move(statement));
}

Database::PreparedStatement::PreparedStatement(std::unique_ptr<Statement> statement)
    : statement_(std::move(statement)) {}

Database::PreparedStatement::PreparedStatement(PreparedStatement&&) noexcept = default;

Database::PreparedStatement::~PreparedStatement() = default;

void Database::PreparedStatement::forEachRow(const StatementArguments& arguments,
                                             const std::function<void(Row)>& visit) {
    statement_->runAgain(arguments, [&](sqlite3_stmt* statement) { visit(rowAt(statement, columnNames_)); });
}

void Database::PreparedStatement::forEachSteppedRow(const StatementArguments& arguments,
                                                    const std::function<void(const SteppedRow&)>& visit) {
    statement_->runAgain(arguments, [&visit](sqlite3_stmt* statement) { visit(SteppedRow(statement)); });
}

std::optional<Row> Database::PreparedStatement::fetchOne(const StatementArguments& arguments) {
    std::optional<Row> first;
    forEachRow(arguments, [&first](Row row) {
        if (!first) {
            first = std::move(row);
        }
    });
    return first;
}

std::int64_t Database::changesCount() const {
    return sqlite3_changes64(handle_);
}

std::int64_t Database::lastInsertedRowID() const {
    return sqlite3_last_insert_rowid(handle_);
}

bool Database::isInsideTransaction() const {
    return sqlite3_get_autocommit(handle_) == 0;
}

void Database::beginTransaction(TransactionKind kind) {
    execute(kind == TransactionKind::immediate ? "BEGIN IMMEDIATE TRANSACTION"
                                               : "BEGIN DEFERRED TRANSACTION");
}

void Database::commit() {
    execute("COMMIT TRANSACTION");
}

void Database::rollback() noexcept {
    // SQLite may have rolled back already (some errors end the transaction themselves).
    if (isInsideTransaction()) {
        sqlite3_exec(handle_, "ROLLBACK TRANSACTION", nullptr, nullptr, nullptr);
    }
    pendingTables_.clear();
    committingTables_.clear();
}

std::set<std::string> Database::takeCommittedTableChanges() {
    return std::exchange(committedTables_, {});
}

void Database::noteStatementFinished(bool succeeded) {
    // A commit has happened once a statement that fired the commit hook has finished
    // and the connection is back in autocommit mode; a failed commit changed nothing.
    if (!succeeded) {
        committingTables_.clear();
        return;
    }
    if (!committingTables_.empty() && !isInsideTransaction()) {
        committedTables_.merge(committingTables_);
        committingTables_.clear();
    }
}

void Database::onUpdate(void* context, int, const char*, const char* table, long long) {
    static_cast<Database*>(context)->pendingTables_.emplace(table);
}

int Database::onCommit(void* context) {
    auto* database = static_cast<Database*>(context);
    database->committingTables_.merge(database->pendingTables_);
    database->pendingTables_.clear();
    return 0;
}

void Database::onRollback(void* context) {
    auto* database = static_cast<Database*>(context);
    database->pendingTables_.clear();
    database->committingTables_.clear();
}

int Database::authorize(void* context, int action, const char* table, const char*, const char*, const char*) {
    auto& database = *static_cast<Database*>(context);
    // A DROP TABLE asks for DROP and then for DELETE on the same table; ignoring that DELETE would
    // skip the whole drop without an error, so the table a drop names is let through.
    if (action == SQLITE_DROP_TABLE || action == SQLITE_DROP_TEMP_TABLE) {
        database.droppingTable_ = table ? table : "";
        return SQLITE_OK;
    }
    // Ignoring a DELETE from a table does not skip it: it only turns off the truncate
    // optimization, which would empty the table without reporting its rows to the
    // update hook. For SQLite's own schema table it would skip a DROP, so that one is
    // left alone.
    if (action == SQLITE_DELETE && table && std::string_view(table).substr(0, 7) != "sqlite_") {
        if (!database.droppingTable_.empty() && database.droppingTable_ == table) {
            database.droppingTable_.clear();
            return SQLITE_OK;
        }
        return SQLITE_IGNORE;
    }
    return SQLITE_OK;
}

} // namespace tamsel
