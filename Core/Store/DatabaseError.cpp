/*
 * Formats SQLite failures into one description, leaving out the statement when it is empty.
 */
#include "Core/Store/DatabaseError.h"

#include <fmt/format.h>

namespace tamsel {

namespace {

std::string describe(int code, const std::string& message, const std::string& sql) {
    if (sql.empty()) {
        return fmt::format("SQLite error {}: {}", code, message);
    }
    return fmt::format("SQLite error {}: {} - while executing `{}`", code, message, sql);
}

} // namespace

// The base is initialized first, so it formats both strings before they are moved from; 787 is
// described as 787 & 0xFF = 19.
DatabaseError::DatabaseError(int extendedResultCode, std::string message, std::string sql)
    : platform::Error(describe(extendedResultCode & 0xFF, message, sql)),
      extendedResultCode_(extendedResultCode), message_(std::move(message)), sql_(std::move(sql)) {}

} // namespace tamsel
