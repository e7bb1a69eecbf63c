/*
 * Decodes columns of the statement's current row straight from SQLite. Each read checks the stored
 * type first, because SQLite's column functions would convert a value of another type instead of
 * failing. A mismatch goes to fail, which looks up the column's name and throws the error Row
 * builds.
 */
#include "Core/Store/SteppedRow.h"

#include <span>

#include <sqlite3.h>

#include "Core/Store/Row.h"

namespace tamsel {

std::string_view SteppedRow::text(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_TEXT: {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
        // Asked for after the text, so the length is that of the UTF-8 bytes just returned.
        const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
        return text ? std::string_view(text, length) : std::string_view();
    }
    case SQLITE_NULL:
        fail("NULL", column);
    default:
        fail("expected text", column);
    }
}

std::int64_t SteppedRow::integer(int column) const {
    switch (sqlite3_column_type(statement_, column)) {
    case SQLITE_INTEGER:
        return sqlite3_column_int64(statement_, column);
    case SQLITE_NULL:
        fail("NULL", column);
    default:
        fail("expected an integer", column);
    }
}

platform::UUID SteppedRow::uuid(int column) const {
    if (sqlite3_column_type(statement_, column) != SQLITE_BLOB) {
        fail("expected a UUID blob", column);
    }
    const auto* bytes = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    const auto length = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
    // SQLite returns a null pointer for a zero-length blob; it becomes an empty span and is
    // reported as "expected 16 bytes".
    auto uuid = platform::UUID::fromBytes(std::span<const std::uint8_t>(bytes, bytes ? length : 0));
    if (!uuid) {
        fail("expected 16 bytes", column);
    }
    return *uuid;
}

void SteppedRow::fail(std::string_view problem, int column) const {
    const char* name = sqlite3_column_name(statement_, column);
    throw Row::columnError(problem, name ? name : "");
}

} // namespace tamsel
