/*
 * Sorts a caught error by its type and then by its code, to tell a full disk from other failures.
 */
#include "Core/Store/DiskFull.h"

#include <sqlite3.h>

#include <cerrno>
#include <system_error>

#include "Core/Store/DatabaseError.h"
#include "Platform/Foundation/Error.h"

namespace tamsel {

namespace {

bool isNoRoom(const std::error_code& code) {
    // A code's number has its errno meaning only within these two categories; the same number in
    // another category is some other error.
    return code.category() == std::generic_category() || code.category() == std::system_category()
               ? code.value() == ENOSPC || code.value() == EDQUOT
               : false;
}

} // namespace

bool isDiskFull(const std::exception_ptr& error) {
    if (!error) {
        return false;
    }
    try {
        // The type behind an exception_ptr can only be learned by throwing it again and catching
        // it.
        std::rethrow_exception(error);
    } catch (const DatabaseError& database) {
        return database.resultCode() == SQLITE_FULL;
    } catch (const platform::FileError& file) {
        return isNoRoom(file.systemError());
    } catch (const std::system_error& system) {
        return isNoRoom(system.code());
    } catch (...) {
        return false;
    }
}

} // namespace tamsel
