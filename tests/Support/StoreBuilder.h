#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Core/Model/Dictation.h"
#include "Core/Model/Meeting.h"
#include "Core/Store/Store.h"

namespace tamsel::testing {

// The local day "2025-03-14" plus `seconds`.
platform::Date onMarch14(double seconds);

// Writes a store the way the app does, for the code that reads it: the command-line tool, ask, chat.
class StoreBuilder {
public:
    explicit StoreBuilder(const std::filesystem::path& directory) : store_(directory) {}

    // A finished meeting of `durationSeconds` (none: still recording), not yet stored.
    static Meeting record(std::string title, platform::Date startedAt,
                          std::optional<double> durationSeconds = 1800,
                          Meeting::State state = Meeting::State::ready);
    // The same, stored.
    Meeting meeting(std::string title, platform::Date startedAt, std::optional<double> durationSeconds = 1800,
                    Meeting::State state = Meeting::State::ready);
    // One segment per line, `spacingMs` apart, one word spanning each.
    void say(const Meeting& meeting, Segment::Channel channel, const std::vector<std::string>& lines,
             std::int64_t firstMs = 0, std::int64_t spacingMs = 10'000);
    Dictation dictation(std::string rawText, std::optional<std::string> cleanText, platform::Date createdAt);

    const Store& store() const { return store_; }

private:
    Store store_;
};

} // namespace tamsel::testing
