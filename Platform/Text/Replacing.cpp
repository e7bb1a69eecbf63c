/*
 * Builds a new string from the stretches between occurrences, searching only the input, so
 * replacement text is never matched again.
 */
#include "Platform/Text/Replacing.h"

namespace platform {

std::string replacingAll(std::string_view text, std::string_view from, std::string_view to) {
    // Without this return an empty needle would be found at the same place forever.
    if (from.empty()) {
        return std::string(text);
    }
    std::string result;
    result.reserve(text.size());
    std::size_t start = 0;
    for (std::size_t found = text.find(from); found != std::string_view::npos;
         found = text.find(from, start)) {
        result.append(text, start, found - start);
        result.append(to);
        start = found + from.size();
    }
    result.append(text, start);
    return result;
}

} // namespace platform
