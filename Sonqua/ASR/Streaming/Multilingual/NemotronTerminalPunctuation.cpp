/*
 * Trims the text, raises its first character and then adds a full stop in the style of the
 * language if no sentence mark closes it.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronTerminalPunctuation.h"

#include <array>

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Trimming.h"

namespace sonqua {

namespace {

bool endsWithSentenceMark(std::string_view text) {
    static constexpr std::array<std::string_view, 7> marks{".",      "!",      "?",     "\u3002",
                                                           "\uFF01", "\uFF1F", "\u2026"};
    for (auto mark : marks) {
        if (text.ends_with(mark)) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string NemotronTerminalPunctuation::tidy(std::string_view text,
                                              std::optional<std::string_view> language) {
    const std::string_view trimmed = platform::trimmingWhitespace(text);
    // Going on with an empty text would produce a lone full stop.
    if (trimmed.empty()) {
        return std::string(text);
    }
    std::string result = platform::uppercasedFirstCharacter(trimmed);
    if (endsWithSentenceMark(result)) {
        return result;
    }
    // A prefix test, so "zh-TW" counts as "zh"; without a language the ASCII stop is used.
    const bool ideographic = language && (language->starts_with("zh") || language->starts_with("ja"));
    result += ideographic ? "\u3002" : ".";
    return result;
}

} // namespace sonqua
