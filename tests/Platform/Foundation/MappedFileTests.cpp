/*
 * Checks that a file's bytes come out whole whether they are mapped or read, and that failures
 * raise a FileError. A move hands the content over and leaves the source empty, and assigning to
 * an object that holds a mapping replaces what it held.
 */
#include "Platform/Foundation/MappedFile.h"

#include <fstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

TEST(MappedFileTests, HoldsEveryByteAcrossMoves) {
    tamsel::testing::TemporaryDirectory directory;
    // The explicit length of 5 keeps the bytes after the embedded zero, which would otherwise end
    // the text.
    const std::string bytes = std::string("a\0b\xFF\n", 5) + std::string(100'000, 'x');
    std::ofstream(directory.path() / "file", std::ios::binary) << bytes;
    MappedFile mapped(directory.path() / "file");
    EXPECT_TRUE(mapped.isMapped());
    MappedFile moved = std::move(mapped);
    EXPECT_EQ(moved.bytes(), bytes);
    EXPECT_TRUE(mapped.bytes().empty());

    // mmap refuses a length of zero, so an empty file cannot go the ordinary way.
    std::ofstream(directory.path() / "empty", std::ios::binary).close();
    moved = MappedFile(directory.path() / "empty");
    EXPECT_EQ(moved.size(), 0u);
}

TEST(MappedFileTests, ReadsWhatCannotBeMapped) {
    // /proc files report no size and cannot be mapped; their bytes are read instead.
    const MappedFile status("/proc/self/status");
    EXPECT_FALSE(status.isMapped());
    EXPECT_NE(status.bytes().find("Name:"), std::string_view::npos);
}

TEST(MappedFileTests, FailsNamingThePath) {
    tamsel::testing::TemporaryDirectory directory;
    const auto missing = directory.path() / "missing";
    try {
        MappedFile{missing};
        FAIL() << "a missing file was mapped";
    } catch (const FileError& error) {
        EXPECT_NE(error.description().find(missing.string()), std::string::npos);
    }
    // A directory exists, so this failure does not come from a missing path.
    EXPECT_THROW(MappedFile{directory.path()}, FileError);
}

} // namespace
} // namespace platform
