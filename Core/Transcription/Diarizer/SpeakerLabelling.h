#pragma once

#include <optional>
#include <string>

namespace tamsel {

// Where the model that labels meeting speakers stands, as the meeting page tells it: its first download
// running (`downloading`, from 0 to 1), the reason it could not be had (`unavailable`, in the app's
// words), or neither (not needed yet, or loaded).
struct SpeakerLabelling {
    std::optional<double> downloading;
    std::optional<std::string> unavailable;

    friend bool operator==(const SpeakerLabelling&, const SpeakerLabelling&) = default;
};

} // namespace tamsel
