#pragma once

#include <optional>
#include <string>

#include "Platform/Foundation/Date.h"
#include "Sonqua/ASR/Streaming/CommitReason.h"

namespace sonqua {

// The punctuation commit layer's texts after one step.
struct CommitLayerUpdate {
    // Everything committed so far; it no longer changes.
    std::string committedText;
    // The pending tail.
    std::string ghostText;
    // The committed text immediately followed by the ghost text.
    std::string totalText;
    // Why this step committed text; none when it committed nothing.
    std::optional<CommitReason> lastCommitReason;
    platform::Date timestamp;

    friend bool operator==(const CommitLayerUpdate&, const CommitLayerUpdate&) = default;
};

} // namespace sonqua
