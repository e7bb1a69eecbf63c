#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Core/Model/VocabularyEntry.h"
#include "Platform/Concurrency/Clock.h"

// What a dictation's cloud cleanup is given: how long it may take and which of the user's terms go.
namespace tamsel::DictationCleanup {

// 4 s, and half a millisecond per UTF-16 unit of the text rounded up, after the local text was ready.
platform::Clock::TimePoint deadline(platform::Clock::TimePoint localReady, const std::string& text);

// The first 500 terms, in the given order, that are not blank and at most 100 UTF-16 units long once
// trimmed; nothing when none is.
std::optional<std::vector<std::string>> vocabulary(const std::vector<VocabularyEntry>& entries);

} // namespace tamsel::DictationCleanup
