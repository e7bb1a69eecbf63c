#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "Platform/Accessibility/AccessibleElement.h"

namespace tamsel::destination_internal {

// How long each request waits for the application's answer.
inline constexpr std::chrono::milliseconds messagingTimeout{50};

// Whole field values are read only below this many UTF-16 units, so a capture stays quick.
inline constexpr std::int64_t wholeValueLimit = 4999;

// The element's selection, accepted only with a location and length that are not negative and whose
// end does not overflow.
platform::AccessibilityAnswer<platform::AccessibleTextRange>
selectedRange(platform::AccessibleElement& element);

// Up to `limit` characters before the selection start: empty at the start of the field, nullopt when
// the text cannot be read.
std::optional<std::string> textBeforeCursor(platform::AccessibleElement& element,
                                            platform::AccessibleTextRange selected, std::int64_t limit);

// Up to 200 characters after the selection end, and whether they reach the end of the field.
struct TextAfter {
    std::string text;
    bool reachesEnd = false;
};
std::optional<TextAfter> textAfterSelection(platform::AccessibleElement& element,
                                            platform::AccessibleTextRange selected);

} // namespace tamsel::destination_internal
