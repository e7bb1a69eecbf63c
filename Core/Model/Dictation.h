#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Core/Model/CleanupOutcome.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// One finished dictation as the history keeps it. Durations are milliseconds.
struct Dictation {
    platform::UUID id;
    // When the record was made, after recognition.
    platform::Date createdAt;
    // The recognized text, trimmed, before filler removal, vocabulary, cleanup and
    // destination rules.
    std::string rawText;
    // What was pasted or copied; absent when nothing was delivered.
    std::optional<std::string> cleanText;
    // Captured samples / 16000 × 1000, cut toward zero.
    std::int64_t durationMs = 0;
    // The application the text was meant for, when one was determined.
    std::optional<std::string> targetBundleID;
    // The capture was disturbed; such a dictation is saved, not delivered.
    bool interrupted = false;
    std::optional<CleanupOutcome> cleanup;
    // How long the cleanup request took, when one was made.
    std::optional<std::int64_t> cleanupMs;
    // From the shortcut's release to the on-device text.
    std::optional<std::int64_t> localMs;
    // From the shortcut's release to the paste or copy.
    std::optional<std::int64_t> pasteMs;
    // The "total" and "upstream" durations of the cleanup reply's Server-Timing header.
    std::optional<std::int64_t> serverMs;
    std::optional<std::int64_t> upstreamMs;

    // What is shown and re-pasted: the delivered text, else the raw text.
    const std::string& text() const { return cleanText ? *cleanText : rawText; }

    friend bool operator==(const Dictation&, const Dictation&) = default;
};

} // namespace tamsel
