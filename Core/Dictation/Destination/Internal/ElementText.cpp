#include "Core/Dictation/Destination/Internal/ElementText.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Utf16.h"

namespace tamsel::destination_internal {
namespace {

constexpr std::int64_t textAfterLimit = 200;

// The whole value, when the field is short enough to read it whole.
std::optional<std::string> shortValue(platform::AccessibleElement& element) {
    platform::AccessibilityAnswer<std::string> value = element.value();
    if (!value.value || static_cast<std::int64_t>(platform::utf16Length(*value.value)) > wholeValueLimit) {
        return std::nullopt;
    }
    return std::move(value.value);
}

std::string lastCharacters(const std::string& text, std::int64_t count) {
    const std::vector<std::string> characters = platform::graphemes(text);
    if (static_cast<std::int64_t>(characters.size()) <= count) {
        return text;
    }
    std::string tail;
    for (auto character = characters.end() - count; character != characters.end(); ++character) {
        tail += *character;
    }
    return tail;
}

std::string firstCharacters(const std::string& text, std::int64_t count) {
    std::size_t end = 0;
    std::int64_t taken = 0;
    platform::visitGraphemes(text, [&](std::size_t, std::size_t characterEnd) {
        if (taken == count) {
            return false;
        }
        ++taken;
        end = characterEnd;
        return true;
    });
    return text.substr(0, end);
}

} // namespace

platform::AccessibilityAnswer<platform::AccessibleTextRange>
selectedRange(platform::AccessibleElement& element) {
    platform::AccessibilityAnswer<platform::AccessibleTextRange> answer = element.selectedTextRange();
    if (!answer.value) {
        return answer;
    }
    const platform::AccessibleTextRange range = *answer.value;
    if (range.location < 0 || range.length < 0 ||
        range.length > std::numeric_limits<std::int64_t>::max() - range.location) {
        return platform::AccessibilityAnswer<platform::AccessibleTextRange>::failed(
            platform::AccessibilityError::failure);
    }
    return answer;
}

std::optional<std::string> textBeforeCursor(platform::AccessibleElement& element,
                                            platform::AccessibleTextRange selected, std::int64_t limit) {
    const std::int64_t location = selected.location;
    if (location < 1) {
        return std::string();
    }
    const platform::AccessibleTextRange wanted{std::max<std::int64_t>(location - limit, 0),
                                               std::min(location, limit)};
    if (const auto text = element.stringForRange(wanted); text.value) {
        return lastCharacters(*text.value, limit);
    }
    const auto count = element.numberOfCharacters();
    if (!count.value || *count.value < 0 || *count.value > wholeValueLimit) {
        return std::nullopt;
    }
    const std::optional<std::string> value = shortValue(element);
    if (!value) {
        return std::nullopt;
    }
    return platform::utf16Slice(*value, static_cast<std::size_t>(wanted.location),
                                static_cast<std::size_t>(wanted.length));
}

std::optional<TextAfter> textAfterSelection(platform::AccessibleElement& element,
                                            platform::AccessibleTextRange selected) {
    const std::int64_t end = selected.location + selected.length;
    const auto count = element.numberOfCharacters();
    if (!count.value || *count.value < end) {
        return std::nullopt;
    }
    const std::int64_t rest = *count.value - end;
    if (rest == 0) {
        return TextAfter{"", true};
    }
    if (const auto text = element.stringForRange({end, std::min(rest, textAfterLimit)}); text.value) {
        std::string after = firstCharacters(*text.value, textAfterLimit);
        const bool reachesEnd = static_cast<std::int64_t>(platform::utf16Length(after)) >= rest;
        return TextAfter{std::move(after), reachesEnd};
    }
    if (*count.value > wholeValueLimit) {
        return std::nullopt;
    }
    const std::optional<std::string> value = shortValue(element);
    if (!value) {
        return std::nullopt;
    }
    const auto length = static_cast<std::int64_t>(platform::utf16Length(*value));
    if (length < end) {
        return std::nullopt;
    }
    std::optional<std::string> after =
        platform::utf16Slice(*value, static_cast<std::size_t>(end),
                             static_cast<std::size_t>(std::min(length - end, textAfterLimit)));
    if (!after) {
        return std::nullopt;
    }
    const bool reachesEnd = static_cast<std::int64_t>(platform::utf16Length(*after)) >= rest;
    return TextAfter{std::move(*after), reachesEnd};
}

} // namespace tamsel::destination_internal
