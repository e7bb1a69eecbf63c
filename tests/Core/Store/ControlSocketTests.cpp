/*
 * Checks where the app's support folder lies and how it is made: asking for the path creates
 * nothing, while asking for the directory creates it for its owner only, keeps an existing one as
 * it is, and returns the path even on failure.
 */
#include "Core/Store/ControlSocket.h"

#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "tests/Support/ScopedEnvironment.h"

namespace tamsel {
namespace {

using testing::IsolatedHome;
namespace fs = std::filesystem;

TEST(ControlSocketTests, ABuildTreeProcessUsesTheDevelopmentFolderWithoutCreatingIt) {
    IsolatedHome home;
    fs::path path = ControlSocket::supportDirectoryPath();
    EXPECT_EQ(path, home.dataHome() / "com.tamselvoice.app.dev");
    EXPECT_FALSE(fs::exists(path));
}

TEST(ControlSocketTests, SupportDirectoryCreatesAPrivateFolderAndLeavesAnExistingOneAlone) {
    IsolatedHome home;
    fs::path created = ControlSocket::supportDirectory();
    EXPECT_EQ(created, ControlSocket::supportDirectoryPath());
    struct stat info {};
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    // The mask drops the file-type bits that st_mode also carries.
    EXPECT_EQ(info.st_mode & 0777, 0700u);

    // A file inside and a mode other than 0700 would both show if the second call recreated the
    // folder or reset its permissions.
    std::ofstream(created / "tamsel.sqlite") << "kept";
    ::chmod(created.c_str(), 0750);
    EXPECT_EQ(ControlSocket::supportDirectory(), created);
    ASSERT_EQ(::stat(created.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0750u);
    EXPECT_TRUE(fs::exists(created / "tamsel.sqlite"));
}

TEST(ControlSocketTests, SupportDirectoryReturnsThePathEvenWhenItCannotBeCreated) {
    IsolatedHome home;
    fs::create_directories(home.dataHome());
    std::ofstream(home.dataHome() / "com.tamselvoice.app.dev") << "a plain file in the way";
    EXPECT_EQ(ControlSocket::supportDirectory(), home.dataHome() / "com.tamselvoice.app.dev");
}

} // namespace
} // namespace tamsel
