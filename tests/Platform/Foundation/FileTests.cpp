/*
 * Tests an owning file handle and the readFile helper built for whole files. The handle reads and
 * writes at its current position or at a given one, resizes, syncs and closes. Failures are thrown
 * as FileError, whose text gives the step, the path and the reason. The expected reasons are the
 * texts Linux gives for its error codes.
 */
#include "Platform/Foundation/File.h"

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
namespace {

TEST(FileTests, ReadsEveryByte) {
    tamsel::testing::TemporaryDirectory directory;
    // The mix of a zero byte, a byte above 0x7F and a newline shows that nothing is treated as
    // text, and the long run that the content is not cut short.
    const std::string bytes = std::string("a\0b\xFF\n", 5) + std::string(200'000, 'x');
    std::ofstream(directory.path() / "file", std::ios::binary) << bytes;
    EXPECT_EQ(readFile(directory.path() / "file"), bytes);

    std::ofstream(directory.path() / "empty", std::ios::binary).close();
    EXPECT_EQ(readFile(directory.path() / "empty"), "");
}

TEST(FileTests, FailsNamingThePath) {
    tamsel::testing::TemporaryDirectory directory;
    const auto missing = directory.path() / "missing.txt";
    try {
        readFile(missing);
        // FAIL records the failure and returns from the test without throwing a FileError, so the
        // catch below cannot swallow it.
        FAIL() << "a missing file was read";
    } catch (const FileError& error) {
        EXPECT_EQ(error.description(), "cannot read " + missing.string() + ": No such file or directory");
    }
    EXPECT_THROW(readFile(directory.path()), FileError);
}

TEST(FileTests, ReadsNoMoreThanTheLimitAllows) {
    tamsel::testing::TemporaryDirectory directory;
    const auto file = directory.path() / "file";
    std::ofstream(file, std::ios::binary) << "12345";
    // The limit is inclusive: five bytes pass with a limit of 5, while a limit of 4 throws and
    // does not return the first four.
    EXPECT_EQ(readFile(file, 5), "12345");
    try {
        readFile(file, 4);
        FAIL() << "a file over the limit was read";
    } catch (const FileError& error) {
        EXPECT_EQ(error.description(), "cannot read " + file.string() + ": the file is larger than 4 bytes");
    }
    // Files of /proc report a size of 0; the limit holds all the same.
    EXPECT_FALSE(readFile("/proc/self/status").empty());
    // Comparing the reported size of 0 with the limit of 8 would let this through, so the bytes
    // have to be counted as they are read.
    EXPECT_THROW(readFile("/proc/self/status", 8), FileError);
}

TEST(FileTests, WritesAndReadsAtPositionsAndResizes) {
    tamsel::testing::TemporaryDirectory directory;
    File file(directory.path() / "file", O_RDWR | O_CREAT);
    file.write("hello world");
    // The arguments are the data, its length and the position, so the single byte at 6 changes
    // "world" to "Jorld" and the size stays 11.
    file.writeAt("J", 1, 6);
    EXPECT_EQ(file.size(), 11);
    char bytes[16] = {};
    // Sixteen bytes are asked for, but only 11 - 6 = 5 remain. A short count is a normal result
    // here and not an error.
    EXPECT_EQ(file.readAt(bytes, sizeof bytes, 6), 5u);
    EXPECT_EQ(std::string(bytes, 5), "Jorld");

    file.truncate(5);
    // Truncating does not move the file position, which is now past the new end. Without this
    // seek, "!" would be written beyond byte 5 and leave a gap of zero bytes.
    EXPECT_EQ(file.seekToEnd(), 5);
    file.write("!");
    file.sync();
    file.close();
    EXPECT_FALSE(file.isOpen());
    EXPECT_EQ(readFile(directory.path() / "file"), "hello!");

    File reading = File::openForReading(directory.path() / "file");
    EXPECT_TRUE(reading.isRegularFile());
    EXPECT_EQ(reading.read(bytes, 4), 4u);
    // The first read took 4 of the 6 bytes, so 2 are left; the 0 that follows means the end of the
    // file.
    EXPECT_EQ(reading.read(bytes, sizeof bytes), 2u);
    EXPECT_EQ(reading.read(bytes, sizeof bytes), 0u);
}

TEST(FileTests, FailuresNameTheStepThePathAndTheReason) {
    tamsel::testing::TemporaryDirectory directory;
    const auto missing = directory.path() / "missing";
    try {
        File::openForReading(missing);
        FAIL() << "a missing file was opened";
    } catch (const FileError& error) {
        EXPECT_EQ(error.description(), "cannot open " + missing.string() + ": No such file or directory");
        EXPECT_EQ(error.systemError(), std::errc::no_such_file_or_directory);
    }

    const auto existing = directory.path() / "existing";
    File::createExclusive(existing).close();
    // A new file is readable and writable by its owner only, with no access for group or others.
    EXPECT_EQ(std::filesystem::status(existing).permissions(),
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    try {
        // Exclusive creation must fail on an existing file and never open or empty it.
        File::createExclusive(existing);
        FAIL() << "an existing file was created again";
    } catch (const FileError& error) {
        EXPECT_EQ(error.description(), "cannot create " + existing.string() + ": File exists");
    }

    File readOnly = File::openForReading(existing);
    try {
        // The handle itself is open; the system refuses the write because the descriptor was
        // opened for reading only. The message still has the path given at opening.
        readOnly.write("x");
        FAIL() << "a read-only file was written";
    } catch (const FileError& error) {
        EXPECT_EQ(error.description(), "cannot write " + existing.string() + ": Bad file descriptor");
    }
}

} // namespace
} // namespace platform
