#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "Core/Model/CleanupOutcome.h"
#include "Core/Model/VocabularyEntry.h"
#include "Platform/Concurrency/Clock.h"

namespace tamsel {

class TamselAPI;

// A dictation's cleanup by the cloud service: the local text goes with the destination's application,
// domain and window text and the user's terms, within the deadline DictationCleanup gives; any failure
// keeps the local text, and so does a user without a credential, with no word of it in the indicator.
class DictationCloudCleanup {
public:
    // What the destination tells the service.
    struct Destination {
        std::optional<std::string> bundleID;
        std::optional<std::string> domain;
        std::optional<std::string> windowText;
    };

    struct Result {
        // The cleaned text, or the local one when the cleanup gave nothing back or failed.
        std::string text;
        CleanupOutcome outcome = CleanupOutcome::notAttempted;
        // What the indicator adds to the pasted state when the cleanup was not used.
        std::optional<std::string> caption;
        // The service's own figures; none when absent or negative (the table refuses those).
        std::optional<std::int64_t> serverMs;
        std::optional<std::int64_t> upstreamMs;
    };

    // Never throws: a failure is the result's outcome.
    static Result run(const TamselAPI& cloud, std::string text, const Destination& destination,
                      const std::vector<VocabularyEntry>& entries, platform::Clock::TimePoint localReady,
                      std::stop_token stop);
    // Without a credential the cleanup was not attempted: the user never set it up. A timeout (or the
    // gateway's 504) missed it; every other error failed it.
    static CleanupOutcome outcomeOf(const std::exception_ptr& error);
};

} // namespace tamsel
