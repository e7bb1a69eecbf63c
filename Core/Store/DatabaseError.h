#pragma once

#include <string>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// An error SQLite reported (a constraint, a trigger's abort, a read-only connection),
// or a misuse of the access layer caught before SQLite ran anything. The description
// carries the code, SQLite's message and the statement's SQL, never its arguments.
class DatabaseError : public platform::Error {
public:
    DatabaseError(int extendedResultCode, std::string message, std::string sql = {});

    // SQLITE_CONSTRAINT, SQLITE_READONLY, ...
    int resultCode() const { return extendedResultCode_ & 0xFF; }
    // SQLITE_CONSTRAINT_FOREIGNKEY, SQLITE_CONSTRAINT_TRIGGER, ...
    int extendedResultCode() const { return extendedResultCode_; }
    const std::string& message() const { return message_; }
    const std::string& sql() const { return sql_; }

private:
    int extendedResultCode_;
    std::string message_;
    std::string sql_;
};

} // namespace tamsel
