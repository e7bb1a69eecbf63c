// Folders the app makes are the user's alone; folders that were there stay as they were.
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/PrivateFolders.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace platform {
namespace {

// Masks off the file type but keeps the set-id and sticky bits beside the permissions. A failed
// stat fails the test and gives 0 from the zeroed status.
unsigned folderMode(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

TEST(PrivateFoldersTest, CreatesMissingFoldersForTheUserAloneAndLeavesExistingOnesAlone) {
    tamsel::testing::TemporaryDirectory directory;
    const auto existing = directory.path() / "shared";
    // The umask cuts the mode a new folder gets, so the chmod after this fixes it at exactly 0755.
    std::filesystem::create_directory(existing);
    ::chmod(existing.c_str(), 0755);
    const auto folder = existing / "a" / "b" / "Meetings";

    createPrivateFolders(folder);
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    // 0755 differs from the 0700 of new folders, so a change to the existing one would show here.
    EXPECT_EQ(folderMode(existing), 0755u);
    EXPECT_EQ(folderMode(existing / "a"), 0700u);
    EXPECT_EQ(folderMode(existing / "a" / "b"), 0700u);
    EXPECT_EQ(folderMode(folder), 0700u);

    // Again: nothing to do, no error.
    createPrivateFolders(folder);
}

TEST(PrivateFoldersTest, AFileInTheWayIsAnError) {
    tamsel::testing::TemporaryDirectory directory;
    tamsel::testing::writeFile(directory.path() / "file", "x");
    // The file stands once in the middle of the path and once as the target itself.
    EXPECT_THROW(createPrivateFolders(directory.path() / "file" / "Meetings"), FileError);
    EXPECT_THROW(createPrivateFolders(directory.path() / "file"), FileError);
}

} // namespace
} // namespace platform
