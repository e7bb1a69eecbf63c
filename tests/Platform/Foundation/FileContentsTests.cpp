/*
 * Checks that a whole file is read unchanged into a string, and that failure throws a FileError
 * naming the path and the system's reason.
 */
#include "Platform/Foundation/FileContents.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

TEST(FileContentsTests, ReadsEveryByte) {
    tamsel::testing::TemporaryDirectory directory;
    // The length 5 is passed explicitly because the zero byte would otherwise end the string after
    // "a".
    const std::string bytes = std::string("a\0b\xFF\n", 5) + std::string(200'000, 'x');
    // The temporary stream is closed at the end of this statement, which flushes the bytes before
    // they are read.
    std::ofstream(directory.path() / "file", std::ios::binary) << bytes;
    EXPECT_EQ(readFileContents(directory.path() / "file"), bytes);

    std::ofstream(directory.path() / "empty", std::ios::binary).close();
    EXPECT_EQ(readFileContents(directory.path() / "empty"), "");
}

TEST(FileContentsTests, FailsNamingThePath) {
    tamsel::testing::TemporaryDirectory directory;
    const auto missing = directory.path() / "missing.txt";
    try {
        readFileContents(missing);
        FAIL() << "a missing file was read";
    } catch (const FileError& error) {
        EXPECT_EQ(error.description(), "cannot read " + missing.string() + ": No such file or directory");
    }
    // On Linux a directory can be opened for reading and fails only at the read itself.
    EXPECT_THROW(readFileContents(directory.path()), FileError);
}

} // namespace
} // namespace platform
