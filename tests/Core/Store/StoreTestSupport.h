#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Database.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel::testing {

// A meeting as the recorder creates it: recording, both channels at 0.
Meeting newMeeting(std::string title = "Untitled call", std::vector<std::string> attendees = {});

Dictation
newDictation(std::string rawText, std::optional<std::string> cleanText = std::nullopt,
             platform::Date createdAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000));

// The texts of a record's full-text index rows from one source ("title", "segment"...).
std::vector<std::string> indexTexts(Database& database, std::string_view source, const platform::UUID& refID);

std::int64_t rowCount(Database& database, std::string_view table);

} // namespace tamsel::testing
