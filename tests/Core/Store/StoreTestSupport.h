#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Model/Dictation.h"
#include "Core/Model/Meeting.h"
#include "Core/Model/Segment.h"
#include "Core/Store/Database.h"
#include "Core/Store/Store.h"
#include "Platform/Foundation/UUID.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A fixed instant `seconds` after the tests' reference time (14 November 2023).
platform::Date at(std::int64_t seconds);

// A meeting as the recorder creates it: recording, both channels at 0.
Meeting newMeeting(std::string title = "Untitled call", std::vector<std::string> attendees = {});

Dictation
newDictation(std::string rawText, std::optional<std::string> cleanText = std::nullopt,
             platform::Date createdAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000));

// The texts of a record's full-text index rows from one source ("title", "segment"...).
std::vector<std::string> indexTexts(Database& database, std::string_view source, const platform::UUID& refID);

std::int64_t rowCount(Database& database, std::string_view table);

// The segments as the store decodes them, from the rows `clauses` (what follows "FROM segment") picks.
std::vector<Segment> storedSegments(Database& database, std::string_view clauses = {},
                                    const StatementArguments& arguments = {});

// A segment of a meeting with one word spanning it.
Segment newSegment(const platform::UUID& meetingID, Segment::Channel channel, std::int64_t startMs,
                   std::int64_t endMs, std::string text);

// A fresh read-write store in a temporary folder.
class StoreTest : public ::testing::Test {
protected:
    StoreTest();

    // Inserted through the store, as the recorder does.
    Meeting insertedMeeting(std::string title = "Untitled call", std::vector<std::string> attendees = {});
    std::int64_t count(std::string_view table) const;

    TemporaryDirectory folder_;
    Store store_;
};

} // namespace tamsel::testing
