#include "Sonqua/TTS/Shared/SSMLProcessor.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <variant>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/Speech/TextPieces.h"
#include "Sonqua/TTS/Shared/SSMLTagParser.h"
#include "Sonqua/TTS/Shared/SayAsInterpreter.h"
#include "Sonqua/TTS/Shared/SpeechCharacters.h"

namespace sonqua {

namespace {

// Marks that belong to a word although they are neither letters nor digits (rock 'n' roll). The
// right single quotation mark is not one of them: it separates words.
bool isPhoneticApostrophe(std::string_view character) {
    constexpr std::array<std::string_view, 5> apostrophes{"'", "\u02BC", "\u201B", "\u2035", "\u2032"};
    return std::find(apostrophes.begin(), apostrophes.end(), character) != apostrophes.end();
}

bool isWordCharacter(std::string_view character) {
    return SpeechCharacters::isLetter(character) || SpeechCharacters::isNumeric(character) ||
           isPhoneticApostrophe(character) || SpeechCharacters::isEmoji(character);
}

// The words followed by at least one separator before `end`; a word still open there is not counted.
std::int64_t countWordsBeforeIndex(std::string_view text, std::size_t end) {
    const std::string_view prefix = text.substr(0, end);
    std::int64_t count = 0;
    bool inWord = false;
    platform::visitGraphemes(prefix, [&](std::size_t begin, std::size_t stop) {
        if (isWordCharacter(prefix.substr(begin, stop - begin))) {
            inWord = true;
        } else if (inWord) {
            ++count;
            inWord = false;
        }
        return true;
    });
    return count;
}

// Split at spaces when the trimmed value has one; otherwise the whole trimmed value (an empty ph gives
// one empty token). Other white space does not split.
std::vector<std::string> tokenizePhonemes(std::string_view ph) {
    const std::string_view trimmed = platform::trimmingSpacesAndTabs(ph);
    if (trimmed.find(' ') == std::string_view::npos) {
        return {std::string(trimmed)};
    }
    std::vector<std::string> tokens;
    for (std::string_view token : TextPieces::nonEmptyPieces(trimmed, ' ')) {
        tokens.emplace_back(token);
    }
    return tokens;
}

std::vector<std::string> scalarsOf(std::string_view text) {
    std::vector<std::string> scalars;
    for (char32_t scalar : platform::codePoints(text)) {
        std::string single;
        platform::appendUtf8(single, scalar);
        scalars.push_back(std::move(single));
    }
    return scalars;
}

} // namespace

SSMLProcessingResult SSMLProcessor::process(std::string_view text) {
    SSMLProcessingResult result{std::string(text), {}};
    if (text.find('<') == std::string_view::npos) {
        return result;
    }
    std::string& working = result.text;
    // Elements are handled from the last to the first, so each one's offsets still hold when it is
    // replaced: only the text after it has changed. An element reaching into the part already
    // rewritten cannot come from the patterns; it is passed over rather than cut.
    std::size_t unchangedEnd = working.size();
    for (const SSMLParsedTag& tag : SSMLTagParser::parse(text)) {
        if (tag.end > unchangedEnd) {
            continue;
        }
        const std::size_t length = tag.end - tag.begin;
        if (const auto* sub = std::get_if<SSMLParsedTag::Sub>(&tag.type)) {
            working.replace(tag.begin, length, sub->alias);
        } else if (const auto* sayAs = std::get_if<SSMLParsedTag::SayAs>(&tag.type)) {
            const std::optional<std::string_view> format =
                sayAs->format ? std::optional<std::string_view>(*sayAs->format) : std::nullopt;
            working.replace(tag.begin, length,
                            SayAsInterpreter::interpret(sayAs->content, sayAs->interpretAs, format));
        } else if (const auto* phoneme = std::get_if<SSMLParsedTag::Phoneme>(&tag.type)) {
            const std::int64_t wordIndex = countWordsBeforeIndex(working, tag.begin);
            working.replace(tag.begin, length, phoneme->content);
            result.phoneticOverrides.push_back(TtsPhoneticOverride{
                wordIndex, tokenizePhonemes(phoneme->ph), scalarsOf(phoneme->ph), phoneme->ph,
                std::string(platform::trimmingSpacesAndTabs(phoneme->content))});
        }
        unchangedEnd = tag.begin;
    }
    std::stable_sort(result.phoneticOverrides.begin(), result.phoneticOverrides.end(),
                     [](const TtsPhoneticOverride& first, const TtsPhoneticOverride& second) {
                         return first.wordIndex < second.wordIndex;
                     });
    return result;
}

} // namespace sonqua
