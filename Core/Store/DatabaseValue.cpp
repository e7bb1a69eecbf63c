/*
 * Refuses unsigned 64-bit values too large for a SQLite integer.
 */
#include "Core/Store/DatabaseValue.h"

#include <limits>

#include <sqlite3.h>

#include "Core/Store/DatabaseError.h"

namespace tamsel {

std::int64_t DatabaseValue::checkedInteger(std::uint64_t value) {
    // 9223372036854775807 passes; one more throws, where the cast would give a negative number.
    if (value > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
        throw DatabaseError(SQLITE_RANGE, "integer argument out of range");
    }
    return static_cast<std::int64_t>(value);
}

} // namespace tamsel
