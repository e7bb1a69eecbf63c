// Telling a full disk from other failures of files and of the store.
#include "Core/Store/DatabaseError.h"
#include "Core/Store/DiskFull.h"
#include "Platform/Foundation/File.h"

#include <sqlite3.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <gtest/gtest.h>

namespace tamsel::testing {
namespace {

// isDiskFull takes a std::exception_ptr, so errors of unrelated types fit in one table. The last
// case passes a null pointer, which holds no exception to rethrow and must simply give false.
TEST(DiskFullTests, OnlyAFileWithoutRoomOrSQLiteFindingTheDiskFullCount) {
    struct Case {
        const char* name;
        std::exception_ptr error;
        bool diskFull;
    };
    const std::error_code noSpace(ENOSPC, std::generic_category());
    for (const Case& each : {
             // Codes decide, never wording. The first two cases carry the same message and differ
             // only in SQLITE_FULL against SQLITE_CONSTRAINT_TRIGGER, and a runtime_error saying
             // "no space" does not count. For files, ENOSPC and EDQUOT both count while ENOENT
             // does not, and a FileError built without an errno value gives false.
             Case{"SQLite's full disk",
                  std::make_exception_ptr(
                      DatabaseError(SQLITE_FULL, "database or disk is full", "COMMIT TRANSACTION")),
                  true},
             // A trigger's abort that says so in words is not the disk.
             Case{"a trigger's abort",
                  std::make_exception_ptr(
                      DatabaseError(SQLITE_CONSTRAINT_TRIGGER, "database or disk is full")),
                  false},
             Case{"a file without room",
                  std::make_exception_ptr(platform::fileError("write", "/a.wav", ENOSPC)), true},
             Case{"a file over the quota",
                  std::make_exception_ptr(platform::fileError("write", "/a.wav", EDQUOT)), true},
             Case{"a missing file", std::make_exception_ptr(platform::fileError("open", "/a.wav", ENOENT)),
                  false},
             Case{"a file error without a system reason", std::make_exception_ptr(platform::FileError("odd")),
                  false},
             Case{"the standard library's full disk",
                  std::make_exception_ptr(std::filesystem::filesystem_error("copy", noSpace)), true},
             Case{"another error", std::make_exception_ptr(std::runtime_error("no space")), false},
             Case{"no error", nullptr, false},
         }) {
        // The case's name goes into the failure message, because an exception pointer prints
        // nothing useful about which error was judged wrongly.
        EXPECT_EQ(isDiskFull(each.error), each.diskFull) << each.name;
    }
}

} // namespace
} // namespace tamsel::testing
