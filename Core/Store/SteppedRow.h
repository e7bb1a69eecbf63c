#pragma once

#include <cstdint>
#include <string_view>

#include "Platform/Foundation/UUID.h"

struct sqlite3_stmt;

namespace tamsel {

// The row a statement has stepped to, read in place by column index: a text is a view of SQLite's
// own bytes, valid until the statement steps on, so a long result is read into records without a copy
// of every value first. The typed reads are as strict as Row's and fail with the same DecodingError
// naming the column.
class SteppedRow {
public:
    explicit SteppedRow(sqlite3_stmt* statement) : statement_(statement) {}

    std::string_view text(int column) const;
    std::int64_t integer(int column) const;
    // A 16-byte blob.
    platform::UUID uuid(int column) const;

private:
    [[noreturn]] void fail(std::string_view problem, int column) const;

    sqlite3_stmt* statement_;
};

} // namespace tamsel
