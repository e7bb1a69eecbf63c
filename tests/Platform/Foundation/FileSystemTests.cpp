/*
 * Covers several helpers around files and paths: replacing a file atomically, finding the user's
 * data and state folders, reading a bundle's Info.json, and converting between paths and file
 * URLs. Each test works in a temporary directory or an isolated home, or on plain strings, except
 * the one that asks for the running program's own bundle.
 */
#include <fstream>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/FileURL.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

using tamsel::testing::IsolatedHome;
using tamsel::testing::TemporaryDirectory;

TEST(AtomicFileTests, ReplacesTheFileAndLeavesNoTemporaryBehind) {
    TemporaryDirectory directory;
    auto path = directory.path() / "settings.json";
    writeFileAtomically(path, "first");
    writeFileAtomically(path, "second");
    EXPECT_EQ(readFile(path), "second");
    // Counting the entries shows a leftover temporary file, which would make 2.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(directory.path()), {}), 1);
}

TEST(AtomicFileTests, FailsCleanlyWhenTheFolderIsMissing) {
    TemporaryDirectory directory;
    // The parent folder is not created on demand; its absence is an error for the caller.
    EXPECT_THROW(writeFileAtomically(directory.path() / "missing" / "file", "x"), FileError);
}

TEST(StandardDirectoriesTests, FollowTheXdgVariablesWithHomeFallbacks) {
    IsolatedHome home;
    EXPECT_EQ(StandardDirectories::applicationSupport(), home.dataHome());
    EXPECT_EQ(StandardDirectories::state(), home.stateHome());
    home.environment().unset("XDG_DATA_HOME");
    // The XDG rules accept only absolute paths, so a relative value is treated like an unset one
    // and the folder under home is used.
    home.environment().set("XDG_STATE_HOME", "relative/ignored");
    EXPECT_EQ(StandardDirectories::applicationSupport(), home.home() / ".local/share");
    EXPECT_EQ(StandardDirectories::state(), home.home() / ".local/state");
}

TEST(BundleTests, ReadsInfoJsonAndTreatsOtherTypesAsAbsent) {
    TemporaryDirectory directory;
    std::ofstream(directory.path() / "Info.json")
        << R"({"CFBundleIdentifier": "com.tamselvoice.app", "CFBundleShortVersionString": "1.2", "CFBundleVersion": 7})";
    auto bundle = Bundle::atDirectory(directory.path());
    ASSERT_TRUE(bundle);
    EXPECT_EQ(bundle->identifier(), "com.tamselvoice.app");
    EXPECT_EQ(bundle->shortVersion(), "1.2");
    // The build version is written as the number 7 and not as a string. It is reported as absent
    // without being converted, and the other fields stay readable.
    EXPECT_EQ(bundle->buildVersion(), std::nullopt);

    TemporaryDirectory empty;
    EXPECT_FALSE(Bundle::atDirectory(empty.path()));
    std::ofstream(empty.path() / "Info.json") << "[1, 2";
    // Malformed JSON gives no bundle, just as a missing Info.json does, and does not throw.
    EXPECT_FALSE(Bundle::atDirectory(empty.path()));
}

TEST(BundleTests, ABuildTreeBinaryHasNoIdentifier) {
    // main still returns a Bundle that can be queried, so callers have to handle a missing
    // identifier and not a missing bundle.
    EXPECT_EQ(Bundle::main().identifier(), std::nullopt);
}

TEST(FileURLTests, RoundTripsPathsWithReservedCharacters) {
    struct Case {
        std::string path;
        std::string url;
    };
    for (const Case& c : std::vector<Case>{
             {"/home/a/Meetings/call.wav", "file:///home/a/Meetings/call.wav"},
             {"/home/a/My Calls/50% #1.wav", "file:///home/a/My%20Calls/50%25%20%231.wav"},
             {"/tmp/caf\xC3\xA9", "file:///tmp/caf%C3%A9"},
         }) {
        // Encoding works on bytes and keeps the slashes. The two UTF-8 bytes of the accented
        // letter become %C3%A9, and a literal % becomes %25, since otherwise decoding would take
        // it for the start of an escape.
        EXPECT_EQ(fileURLString(c.path), c.url);
        EXPECT_EQ(pathFromFileURL(c.url), std::filesystem::path(c.path));
    }
    // The flag marks a directory, which adds the trailing slash.
    EXPECT_EQ(fileURLString("/home/a/Meetings", true), "file:///home/a/Meetings/");
    EXPECT_EQ(pathFromFileURL("file://localhost/tmp/x"), std::filesystem::path("/tmp/x"));
    for (const char* bad :
         {"http://host/x", "file:relative", "file:///bad%2", "file:///bad%zz", "/plain/path"}) {
        // Refused are another scheme, a path that is not absolute, an escape cut short, an escape
        // that is not hexadecimal, and a plain path without a scheme.
        EXPECT_FALSE(pathFromFileURL(bad)) << bad;
    }
}

} // namespace
} // namespace platform
