/*
 * Fits dictated text to its destination in two steps. The first looks at the text before the
 * cursor, and may lower-case the first character and put a space in front; it applies to all
 * categories. The second may drop the final period, in destinations with a category other than
 * `other`. Characters are graphemes throughout, classified mostly by their first scalar.
 */
#include "Core/Dictation/Destination/DestinationRules.h"

#include <algorithm>
#include <array>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Tagger.h"

namespace tamsel::DestinationRules {
namespace {

char32_t firstScalar(std::string_view character) {
    // The 0 for an empty string is no real character, so the callers below test for emptiness
    // themselves.
    return character.empty() ? 0 : platform::decodeUtf8(character).value;
}

bool isWhitespaceCharacter(std::string_view character) {
    return !character.empty() && platform::isWhitespace(firstScalar(character));
}

bool isLineBreakCharacter(std::string_view character) {
    const char32_t scalar = firstScalar(character);
    return !character.empty() &&
           ((scalar >= 0x0A && scalar <= 0x0D) || scalar == 0x85 || scalar == 0x2028 || scalar == 0x2029);
}

bool isLetterCharacter(std::string_view character) {
    return !character.empty() && platform::isLetter(firstScalar(character));
}

// A single scalar with the Uppercase property, or a cluster that upper-casing leaves alone and that has
// case at all.
bool isUppercaseCharacter(std::string_view character) {
    if (character.empty()) {
        return false;
    }
    // True when the first scalar takes up all the bytes, so the character is a single scalar.
    if (platform::decodeUtf8(character).length == character.size()) {
        return platform::isUppercase(firstScalar(character));
    }
    return platform::uppercased(character) == character && platform::lowercased(character) != character;
}

bool isOneOf(std::string_view character, std::initializer_list<std::string_view> set) {
    return std::ranges::find(set, character) != set.end();
}

bool shouldLowercase(const std::string& text, const std::vector<std::string>& characters) {
    // Each test below finds a reason to keep the capital; text that passes them all is
    // lower-cased.
    if (characters.empty() || !isUppercaseCharacter(characters[0])) {
        return false;
    }
    // "I", "I'm" and "I'll" keep their capital; a typeset apostrophe ends the run, so "I’m" is "I" here.
    std::string leadingRun;
    std::vector<std::string_view> wordLetters;
    bool runOpen = true;
    for (const std::string& character : characters) {
        if (isWhitespaceCharacter(character)) {
            break;
        }
        const bool letter = isLetterCharacter(character);
        if (runOpen && (letter || character == "'")) {
            leadingRun += character;
        } else {
            // Closes for good: later letters no longer join the run, though they still count as
            // letters of the word.
            runOpen = false;
        }
        if (letter) {
            wordLetters.push_back(character);
        }
    }
    if (leadingRun == "I" || leadingRun.starts_with("I'")) {
        return false;
    }
    // Words in capitals such as "NASA" stay. A lone letter does not count, so the article "A" can
    // become "a".
    if (wordLetters.size() > 1 && std::ranges::all_of(wordLetters, isUppercaseCharacter)) {
        return false;
    }
    // Catches mixed words such as "GPUs", which are not all capitals.
    if (characters.size() > 1 && isUppercaseCharacter(characters[1])) {
        return false;
    }
    // Names keep their capital even inside a sentence. Without a tag for the first word, it is
    // lower-cased.
    const platform::Tagger tagger(text);
    const auto token = tagger.tag(0, platform::Tagger::Scheme::nameType);
    if (!token) {
        return true;
    }
    using Tag = platform::TaggerTag;
    return token->tag != Tag::personalName && token->tag != Tag::placeName &&
           token->tag != Tag::organizationName;
}

// Sentence ends: ".", "!" or "?" at the end or before white space.
std::size_t sentenceCount(const std::vector<std::string>& characters) {
    std::size_t count = 0;
    for (std::size_t index = 0; index < characters.size(); ++index) {
        // The period in "3.5" is followed by a digit and does not count; "Yes. Done." counts 2.
        if (isOneOf(characters[index], {".", "!", "?"}) &&
            (index + 1 == characters.size() || isWhitespaceCharacter(characters[index + 1]))) {
            ++count;
        }
    }
    return count;
}

std::string joinedToTextBefore(const std::string& text, const std::string& before) {
    const std::vector<std::string> beforeCharacters = platform::graphemes(before);
    const auto lastVisible =
        std::ranges::find_if_not(beforeCharacters.rbegin(), beforeCharacters.rend(), isWhitespaceCharacter);
    std::string joined = text;
    if (lastVisible != beforeCharacters.rend()) {
        const bool sentenceEnds = isOneOf(*lastVisible, {".", "!", "?", ":", ";", "\u2026"});
        // Only the very last character is tested for a line break: after "Hello,\n" the new line
        // keeps its capital although the comma ends no sentence.
        if (!sentenceEnds && !isLineBreakCharacter(beforeCharacters.back())) {
            const std::vector<std::string> characters = platform::graphemes(text);
            if (shouldLowercase(text, characters)) {
                // The first character may take several bytes, and its lower-case form a different
                // number, so the string is rebuilt rather than changed in place.
                joined = platform::lowercased(characters[0]) + text.substr(characters[0].size());
            }
        }
    }
    // Needs a non-empty `before`; apply checks that before calling.
    const std::string& last = beforeCharacters.back();
    // After "see (" the text follows directly, after "see" it gets a space.
    if (!isWhitespaceCharacter(last) &&
        !isOneOf(last, {"(", "[", "{", "\"", "'", "\u201C", "\u2018", "/", "-"})) {
        joined.insert(0, " ");
    }
    return joined;
}

} // namespace

std::string apply(std::string text, const std::optional<Destination>& destination) {
    if (!destination) {
        return text;
    }
    if (!text.empty() && destination->textBeforeCursor && !destination->textBeforeCursor->empty()) {
        text = joinedToTextBefore(text, *destination->textBeforeCursor);
    }
    const DestinationCategory category = destination->category();
    // A selection is replaced inside existing text, so its period is left as dictated.
    if (category == DestinationCategory::other || destination->hasSelection ||
        destination->retainFinalPeriod) {
        return text;
    }
    const std::vector<std::string> characters = platform::graphemes(text);
    // Text ending in ".." or "..." is left whole.
    const bool endsWithOnePeriod = !characters.empty() && characters.back() == "." &&
                                   (characters.size() < 2 || characters[characters.size() - 2] != ".");
    // "Yes. Done." has two sentence ends and becomes "Yes. Done"; with three, the period stays.
    if (endsWithOnePeriod && sentenceCount(characters) <= 2) {
        // The last character is exactly ".", a single byte, so removing one byte is enough.
        text.pop_back();
    }
    return text;
}

} // namespace tamsel::DestinationRules
