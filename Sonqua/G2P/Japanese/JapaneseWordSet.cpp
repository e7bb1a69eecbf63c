/*
 * Builds the word set from raw text and records the byte length of its longest entry. The text is
 * scanned byte by byte; each line break closes the line before it, whose trimmed content goes into
 * a set that removes duplicates. The finished set then passes through the constructor, the one
 * place where the longest length is measured.
 */
#include "Sonqua/G2P/Japanese/JapaneseWordSet.h"

#include <algorithm>

#include "Platform/Text/Trimming.h"

namespace sonqua {

namespace {

// The byte length of the line break at the start of `text`, 0 when there is none.
std::size_t lineBreakLength(std::string_view text) {
    // Tested before the lone CR below, so that the pair counts as one break.
    if (text.starts_with("\r\n")) {
        return 2;
    }
    if (!text.empty() && (text[0] == '\n' || text[0] == '\v' || text[0] == '\f' || text[0] == '\r')) {
        return 1;
    }
    if (text.starts_with("\u0085")) {
        return 2;
    }
    if (text.starts_with("\u2028") || text.starts_with("\u2029")) {
        return 3;
    }
    return 0;
}

} // namespace

JapaneseWordSet::JapaneseWordSet(std::unordered_set<std::string> words) : words_(std::move(words)) {
    for (const std::string& word : words_) {
        longestByteLength_ = std::max(longestByteLength_, word.size());
    }
}

JapaneseWordSet JapaneseWordSet::fromLines(std::string_view text) {
    std::unordered_set<std::string> words;
    std::size_t lineStart = 0;
    std::size_t at = 0;
    const auto addLine = [&](std::size_t end) {
        if (end > lineStart) {
            words.emplace(platform::trimmingSpacesAndTabs(text.substr(lineStart, end - lineStart)));
        }
    };
    while (at < text.size()) {
        const std::size_t breakLength = lineBreakLength(text.substr(at));
        if (breakLength == 0) {
            ++at;
            continue;
        }
        addLine(at);
        at += breakLength;
        lineStart = at;
    }
    // The last line may have no break after it; when the text ends in one, this adds nothing.
    addLine(text.size());
    return JapaneseWordSet(std::move(words));
}

} // namespace sonqua
