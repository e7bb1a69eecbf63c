/*
 * Checks a store of keys and values kept as one JSON object in a file. Values are written through
 * one UserDefaults and read back through the same one, through another on the same path, or from
 * the file itself. The file is what counts: objects on one path see each other's changes, and a
 * failed write leaves the key unset. A getter answers nullopt both for a missing key and for a
 * value of another type.
 */
#include <sys/stat.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UserDefaults.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace platform {
namespace {

using nlohmann::json;
using tamsel::testing::readFile;
using tamsel::testing::TemporaryDirectory;
using tamsel::testing::writeFile;

mode_t modeOf(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 0777;
}

TEST(UserDefaultsTests, KeepsTheJSONTypesOfItsValues) {
    TemporaryDirectory directory;
    // The folder "app" does not exist yet, so the store has to make it before it can write.
    UserDefaults defaults(directory.path() / "app" / "defaults.json");
    defaults.set("count", 3);
    defaults.set("ratio", 1.5);
    defaults.set("on", true);
    defaults.set("name", "off");
    defaults.set("pair", json::array({62, 0}));

    // A new object on the same path has only the file to go by, so its answers show what was
    // saved.
    UserDefaults reread(defaults.file());
    EXPECT_EQ(reread.object("pair"), json::array({62, 0}));
    EXPECT_EQ(reread.integer("count"), 3);
    EXPECT_EQ(reread.boolean("on"), true);
    EXPECT_EQ(reread.string("name"), "off");
    // A value of another type is no answer, not a conversion.
    EXPECT_EQ(reread.integer("ratio"), std::nullopt);
    EXPECT_EQ(reread.integer("on"), std::nullopt);
    EXPECT_EQ(reread.boolean("count"), std::nullopt);
    EXPECT_EQ(reread.string("pair"), std::nullopt);
    EXPECT_EQ(reread.object("missing"), std::nullopt);
}

TEST(UserDefaultsTests, OnlyTheUserCanReadTheFolderAndTheFile) {
    TemporaryDirectory directory;
    UserDefaults defaults(directory.path() / "config" / "com.example" / "defaults.json");
    defaults.set("key", 1);
    EXPECT_EQ(modeOf(defaults.file().parent_path()), 0700u);
    EXPECT_EQ(modeOf(defaults.file()), 0600u);
    // The inner braces are a pair that starts with text, which nlohmann::json takes as a member,
    // so this is the object {"key": 1}.
    EXPECT_EQ(json::parse(readFile(defaults.file())), json({{"key", 1}}));
}

TEST(UserDefaultsTests, SeesWhatAnotherWriterChangedAndKeepsItsKeys) {
    TemporaryDirectory directory;
    UserDefaults first(directory.path() / "defaults.json");
    UserDefaults second(first.file());
    first.set("a", 1);
    // second was made before first wrote "a", so it has to look at the file again to find it.
    EXPECT_EQ(second.integer("a"), 1);
    second.set("b", 2);
    // first has not read "b" itself. Writing out an older view of its own here would lose that
    // key.
    first.removeObject("a");
    EXPECT_EQ(second.object("a"), std::nullopt);
    EXPECT_EQ(second.integer("b"), 2);
}

TEST(UserDefaultsTests, AFileThatIsNoObjectReadsAsEmptyAndIsReplacedByTheNextChange) {
    for (const std::string contents : {"not json", "[1, 2]", ""}) {
        TemporaryDirectory directory;
        writeFile(directory.path() / "defaults.json", contents);
        UserDefaults defaults(directory.path() / "defaults.json");
        EXPECT_EQ(defaults.object("0"), std::nullopt) << contents;
        defaults.set("key", "value");
        // Compares the whole file, so nothing of the old contents may remain beside the new key.
        EXPECT_EQ(json::parse(readFile(defaults.file())), json({{"key", "value"}})) << contents;
    }
}

TEST(UserDefaultsTests, AFailedWriteChangesNothing) {
    TemporaryDirectory directory;
    // A plain file stands where the folder should be, so the write fails even for root, whom
    // permission bits would not stop.
    writeFile(directory.path() / "file", "");
    UserDefaults defaults(directory.path() / "file" / "defaults.json");
    EXPECT_THROW(defaults.set("key", 1), FileError);
    EXPECT_EQ(defaults.object("key"), std::nullopt);
}

TEST(UserDefaultsTests, TheStandardDefaultsLiveInTheConfigFolderUnderTheBundleIdentifier) {
    tamsel::testing::IsolatedHome home;
    EXPECT_EQ(UserDefaults::standard().file(), home.configHome() / mainBundleIdentifier() / "defaults.json");
}

} // namespace
} // namespace platform
