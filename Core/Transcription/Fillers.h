#pragma once

#include <string>
#include <string_view>

namespace tamsel {

// Hesitation words ("um", "uh" and their kin) and stutter repeats ("I I think") taken
// out of recognized speech, with the commas and capitals the removal disturbs repaired
// and the spacing normalized to single spaces.
struct Fillers {
    Fillers() = delete;

    static std::string strip(std::string_view text);
    // Appends `strip(text)` to `to`, for text written into a larger document.
    static void appendStripped(std::string_view text, std::string& to);
};

} // namespace tamsel
