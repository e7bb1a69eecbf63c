/*
 * Rewrites numbers in English text as words before it is phonemized. The grammar's answer is
 * preferred when it changes the text; otherwise seven pattern rules run one after another, each
 * over the result of the one before. A rule's transform may decline a match, which leaves the
 * characters in place for later rules. Accepted interpreter readings contain no numbers, so a
 * later rule does not read a replacement again.
 */
#include "Sonqua/TTS/Shared/EnglishTextNormalizer.h"

#include <array>
#include <cstdint>
#include <vector>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/Shared/Speech/TextPieces.h"
#include "Sonqua/TTS/Shared/NemoTextNormalizer.h"
#include "Sonqua/TTS/Shared/SayAsInterpreter.h"
#include "Sonqua/TTS/Shared/SpeechCharacters.h"

namespace sonqua {

namespace {

// Group 0 is the whole match; a group that took no part is empty.
using Groups = std::vector<std::string_view>;
using Transform = std::optional<std::string> (*)(const Groups&);

// The interpreter's reading of `text`, hyphens turned into spaces; absent when it still holds a
// number, which is how the interpreter declines.
std::optional<std::string> spelled(std::string_view text, std::string_view kind) {
    // A number left in the reading means failure, so callers pass the absence on and the original
    // characters stay in the text.
    std::string words = SayAsInterpreter::interpret(text, kind);
    if (SpeechCharacters::containsNumeric(words)) {
        return std::nullopt;
    }
    for (char& character : words) {
        if (character == '-') {
            character = ' ';
        }
    }
    return words;
}

// The same without the hyphen step.
std::optional<std::string> interpreted(std::string_view text, std::string_view kind) {
    std::string words = SayAsInterpreter::interpret(text, kind);
    if (SpeechCharacters::containsNumeric(words)) {
        return std::nullopt;
    }
    return words;
}

// For "5:30 pm" the groups are "5", "30" and "p", and the interpreter is asked for "5:30". The
// pattern admits only a or p in the third group, so anything but p is morning. The letters are
// added with spaces between them.
std::optional<std::string> meridiemTime(const Groups& groups) {
    const std::optional<std::string> time =
        spelled(std::string(groups[1]) + ":" + std::string(groups[2]), "time");
    if (!time) {
        return std::nullopt;
    }
    const bool afternoon = platform::lowercasedASCII(groups[3]) == "p";
    return *time + (afternoon ? " p m" : " a m");
}

// Accepts round decades only: "85s" ends in 5 and "00s" is zero, so both stay as written. Four
// digits are read as a year, two as a plain number. An apostrophe in front, as in "'80s", belongs
// to the match and disappears with it when the reading succeeds.
std::optional<std::string> decade(const Groups& groups) {
    const std::string_view digits = groups[1];
    if (digits.empty() || digits.back() != '0' || platform::decimalInteger(digits) == 0) {
        return std::nullopt;
    }
    const std::optional<std::string> reading = spelled(digits, digits.size() == 4 ? "year" : "cardinal");
    if (!reading || reading->empty()) {
        return std::nullopt;
    }
    std::vector<std::string_view> words = TextPieces::nonEmptyPieces(*reading, ' ');
    if (words.empty()) {
        return std::nullopt;
    }
    // The last word in the plural: a final "y" becomes "ies".
    const std::string_view last = words.back();
    // Only the last word changes: for "80s", "eighty" becomes "eighties", while a reading that
    // ends in "hundred" would end in "hundreds". The view stays valid after the pop because the
    // characters belong to `reading`.
    words.pop_back();
    std::string plural = TextPieces::joined(words, " ");
    if (!plural.empty()) {
        plural += ' ';
    }
    plural +=
        last.back() == 'y' ? std::string(last.substr(0, last.size() - 1)) + "ies" : std::string(last) + "s";
    return plural;
}

// "3.05" splits into "3", read as a number, and "05", read digit by digit so that its zero is not
// lost. If either reading is declined, the whole match stays.
std::optional<std::string> decimal(const Groups& groups) {
    const std::optional<std::string> whole = spelled(groups[1], "cardinal");
    if (!whole) {
        return std::nullopt;
    }
    const std::optional<std::string> fraction = interpreted(groups[2], "digits");
    if (!fraction) {
        return std::nullopt;
    }
    return *whole + " point " + *fraction;
}

// The suffix must fit the number. 21 gives 21 % 10 = 1 and expects "st"; 112 gives 112 % 100 = 12
// and keeps "th" despite its final 2. A mismatch such as "21th" is left as it stands, and the
// cardinal rule skips it too because a letter follows the digits.
std::optional<std::string> ordinal(const Groups& groups) {
    const std::optional<std::int64_t> number = platform::decimalInteger(groups[1]);
    if (!number) {
        return std::nullopt;
    }
    std::string_view expected = "th";
    const std::int64_t lastTwo = *number % 100;
    if (lastTwo != 11 && lastTwo != 12 && lastTwo != 13) {
        switch (*number % 10) {
        case 1:
            expected = "st";
            break;
        case 2:
            expected = "nd";
            break;
        case 3:
            expected = "rd";
            break;
        default:
            break;
        }
    }
    if (platform::lowercasedASCII(groups[2]) != expected) {
        return std::nullopt;
    }
    return spelled(groups[1], "ordinal");
}

// Takes runs such as "007", where a reading as a number would drop the zeros. A lone "0" does not
// match and falls to the cardinal rule.
std::optional<std::string> leadingZero(const Groups& groups) {
    return interpreted(groups[1], "digits");
}

std::optional<std::string> year(const Groups& groups) {
    const std::optional<std::int64_t> number = platform::decimalInteger(groups[1]);
    // Outside 1000 to 2099 the match is declined, not lost: "3000" stays as digits and the
    // cardinal rule reads it next.
    if (!number || *number < 1000 || *number > 2099) {
        return std::nullopt;
    }
    return spelled(groups[1], "year");
}

std::optional<std::string> cardinal(const Groups& groups) {
    return spelled(groups[1], "cardinal");
}

// An absent answer from the transform means the match keeps its text.
struct Rule {
    platform::RegularExpression pattern;
    Transform transform;
};

// Every pattern starts with the same lookbehind: no match begins right after a letter, a digit, a
// period, a comma or a colon, so parts of larger tokens (mp3, 1,000, 13:30) are never read alone.
const std::array<Rule, 7>& rules() {
    // The order is part of the behaviour, as several patterns accept the same text. "0123" would
    // also match as four digits or as a cardinal, so the leading-zero rule comes before both;
    // "1999" must meet the year rule before the cardinal one. The closing lookaheads keep a rule
    // from taking the front of a larger token, such as the "1" of "1,000".
    static const std::array<Rule, 7> compiled{{
        {platform::RegularExpression(
             "(?<![A-Za-z0-9.,:])(1[0-2]|[1-9]):([0-5][0-9])\\s*([AaPp])(?:\\.[Mm]\\.?|[Mm])(?![A-Za-z])"),
         meridiemTime},
        {platform::RegularExpression("(?<![A-Za-z0-9.,:])'?([0-9]{4}|[0-9]{2})s(?![A-Za-z0-9])"), decade},
        {platform::RegularExpression("(?<![A-Za-z0-9.,:])([0-9]+)\\.([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])"),
         decimal},
        {platform::RegularExpression("(?<![A-Za-z0-9.,:])([0-9]+)(st|nd|rd|th)(?![A-Za-z])"), ordinal},
        {platform::RegularExpression("(?<![A-Za-z0-9.,:])(0[0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])"),
         leadingZero},
        {platform::RegularExpression("(?<![A-Za-z0-9.,:])([0-9]{4})(?![A-Za-z0-9])(?![.,:][0-9])"), year},
        {platform::RegularExpression("(?<![A-Za-z0-9.,:])([0-9]+)(?![A-Za-z0-9])(?![.,:][0-9])"), cardinal},
    }};
    return compiled;
}

// Each match replaced by its transform's answer, or kept when it declines. The matches are all found
// in the text as it was before the rule, and none overlaps another.
std::string applied(const Rule& rule, std::string text) {
    const std::vector<platform::RegexMatch> matches = rule.pattern.matches(text);
    if (matches.empty()) {
        return text;
    }
    std::string result;
    result.reserve(text.size());
    std::size_t copied = 0;
    Groups groups;
    for (const platform::RegexMatch& match : matches) {
        // Resets the list to the whole match, then adds one entry per group, empty for one that
        // took no part, so the indices in the transforms always agree with the pattern's group
        // numbers.
        groups.assign(1, match.matched);
        for (const std::optional<std::string_view>& group : match.groups) {
            groups.push_back(group.value_or(std::string_view()));
        }
        // Copies the untouched stretch since the previous match. In "in 1999 we", the match covers
        // 3 to 7: "in " is copied first, then the reading, and the final append adds " we".
        result.append(text, copied, match.begin - copied);
        if (std::optional<std::string> replacement = rule.transform(groups)) {
            result += *replacement;
        } else {
            result += match.matched;
        }
        copied = match.end;
    }
    result.append(text, copied);
    return result;
}

} // namespace

std::string EnglishTextNormalizer::normalizeForFrontend(std::string_view text) {
    return chooseForFrontend(text,
                             NemoTextNormalizer::grammarAnswer(text, NemoTextNormalizer::Language::english));
}

std::string EnglishTextNormalizer::chooseForFrontend(std::string_view input,
                                                     const std::optional<std::string>& grammarAnswer) {
    // Canonical equivalence ignores how accents are encoded, so an answer that differs from the
    // input only in composed or decomposed letters counts as no change and the rules run. An
    // answer that does differ is returned as it is, without passing through the rules.
    if (grammarAnswer && !platform::canonicallyEquivalent(*grammarAnswer, input)) {
        return *grammarAnswer;
    }
    return normalize(input);
}

std::string EnglishTextNormalizer::normalize(std::string_view text) {
    std::string current(text);
    for (const Rule& rule : rules()) {
        // The string is moved in and replaced by the result, so each rule sees its predecessors'
        // words and the digits they declined.
        current = applied(rule, std::move(current));
    }
    return current;
}

} // namespace sonqua
