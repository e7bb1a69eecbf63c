/*
 * Tests the log file on disk: what is read back, how it rotates, and how it copes with odd text,
 * damaged lines, I/O failures and several writers. Each test works in its own temporary folder and
 * builds entries with fixed times, so results don't depend on the clock. Entries go in through
 * append and come back through entries, while some tests also read the raw lines to compare the
 * file with what was parsed from it.
 */
#include "Platform/Log/LogFile.h"

#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::Date;
using platform::LogEntry;
using platform::LogFile;
using platform::LogType;
using ::testing::ElementsAre;

// The base is a whole second, so small offsets show up as the millisecond part of the written
// time.
Date at(std::int64_t milliseconds) {
    return Date::fromMillisecondsSince1970(1'765'000'000'000 + milliseconds);
}

// Type, category and process ID are constant, so two calls with the same arguments give equal
// entries.
LogEntry entry(std::int64_t milliseconds, std::string subsystem, std::string message) {
    return LogEntry{at(milliseconds), LogType::notice, std::move(subsystem), "app", std::move(message), 7};
}

std::vector<std::string> messages(const std::vector<LogEntry>& entries) {
    std::vector<std::string> result;
    for (const auto& e : entries)
        result.push_back(e.message);
    return result;
}

// Returns raw lines without parsing them, so lines that entries would skip are counted too.
std::vector<std::string> lines(const fs::path& path) {
    std::ifstream file(path);
    std::vector<std::string> result;
    for (std::string line; std::getline(file, line);)
        result.push_back(line);
    return result;
}

TEST(LogFileTest, ReadsBackByTimeAndSubsystem) {
    tamsel::testing::TemporaryDirectory folder;
    LogFile file(folder.path() / "state");
    file.append(entry(0, "com.tamselvoice", "too early"));
    file.append(entry(1000, "com.tamselvoice", "at since"));
    file.append(entry(1500, "com.ravensk", "other subsystem"));
    file.append(entry(2000, "com.tamselvoice", "later"));

    // The start time is inclusive: the entry at exactly 1000 ms is kept and the one at 0 is
    // dropped.
    EXPECT_THAT(messages(file.entries(at(1000), "com.tamselvoice")), ElementsAre("at since", "later"));
    EXPECT_THAT(messages(file.entries(at(1000), std::nullopt)),
                ElementsAre("at since", "other subsystem", "later"));
    EXPECT_EQ(file.entries(at(0), std::nullopt).front(), entry(0, "com.tamselvoice", "too early"));
    // A folder that doesn't exist reads as an empty log, not as an error.
    EXPECT_TRUE(LogFile(folder.path() / "missing").entries(Date(), std::nullopt).empty());
}

TEST(LogFileTest, RotationKeepsTheNewestEntries) {
    tamsel::testing::TemporaryDirectory folder;
    // The limit holds for each of the two files separately, so up to 1200 bytes can remain on
    // disk.
    const std::uintmax_t limit = 600;
    LogFile file(folder.path(), limit);
    for (int i = 0; i < 40; ++i)
        file.append(entry(i, "s", "message " + std::to_string(i)));

    EXPECT_LE(fs::file_size(file.currentPath()), limit);
    EXPECT_LE(fs::file_size(file.previousPath()), limit);
    EXPECT_FALSE(fs::exists(folder.path() / "tamsel.log.2"));
    // Reading joins the previous and the current file, oldest first. If 9 entries were left, the
    // first would be "message 31".
    auto kept = messages(file.entries(Date(), std::nullopt));
    ASSERT_GT(kept.size(), 4u);
    ASSERT_LT(kept.size(), 40u);
    // A contiguous run that ends with the last entry written.
    for (std::size_t i = 0; i < kept.size(); ++i)
        EXPECT_EQ(kept[i], "message " + std::to_string(40 - kept.size() + i));
}

TEST(LogFileTest, AwkwardMessagesStayOneLineAndBrokenLinesAreSkipped) {
    tamsel::testing::TemporaryDirectory folder;
    LogFile file(folder.path());
    file.append(entry(0, "s", "two\nlines \"quoted\" \\ {}"));
    file.append(entry(1, "s", std::string("bad \xff byte")));
    // Imitates a write that was cut off. The newline at its end lets the next entry start on a
    // line of its own.
    std::ofstream(file.currentPath(), std::ios::app) << "{\"time\":\"2025-12-06 05:46:40.002\",\"ty\n";
    file.append(entry(3, "s", "after a torn line"));

    // Four raw lines but three entries: the embedded newline was escaped, and the torn line is
    // skipped on reading.
    EXPECT_EQ(lines(file.currentPath()).size(), 4u);
    EXPECT_THAT(messages(file.entries(Date(), std::nullopt)),
                ElementsAre("two\nlines \"quoted\" \\ {}", "bad \xEF\xBF\xBD byte", "after a torn line"));
}

TEST(LogFileTest, WriteFailuresAreSilentAndReadFailuresAreReported) {
    tamsel::testing::TemporaryDirectory folder;
    // A regular file stands where the log folder would have to be, so nothing can be written below
    // it.
    std::ofstream(folder.path() / "not a folder") << "x";
    EXPECT_NO_THROW(LogFile(folder.path() / "not a folder").append(entry(0, "s", "lost")));

    LogFile file(folder.path());
    // A directory at the log's path makes opening it fail; unlike a missing file, this is reported
    // to readers.
    fs::create_directory(file.currentPath());
    EXPECT_NO_THROW(file.append(entry(0, "s", "lost")));
    EXPECT_THROW(file.entries(Date(), std::nullopt), platform::FileError);
}

TEST(LogFileTest, ConcurrentWritersNeverMixLines) {
    tamsel::testing::TemporaryDirectory folder;
    LogFile file(folder.path(), 64 * 1024);
    // 1200 lines of more than 100 bytes exceed the 64 KiB limit, so rotation happens while the
    // threads compete.
    const std::string padding(100, 'x');
    std::vector<std::thread> writers;
    for (int t = 0; t < 4; ++t)
        writers.emplace_back([&, t] {
            // Each thread opens its own handle on the folder, as another process would.
            LogFile own(folder.path(), 64 * 1024);
            for (int i = 0; i < 300; ++i)
                own.append(entry(i, "s", std::to_string(t) + padding));
        });
    for (auto& writer : writers)
        writer.join();

    // Two writes mixed into one line would no longer parse, leaving fewer entries than lines.
    std::size_t lineCount = lines(file.previousPath()).size() + lines(file.currentPath()).size();
    EXPECT_EQ(file.entries(Date(), std::nullopt).size(), lineCount);
    EXPECT_GT(lineCount, 300u);
    EXPECT_LE(fs::file_size(file.currentPath()), 64u * 1024);
}

} // namespace
