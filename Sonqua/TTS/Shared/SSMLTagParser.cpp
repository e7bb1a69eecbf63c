/*
 * Finds three kinds of SSML element with regular expressions and returns them with their byte
 * offsets, the last in the text first. parse marks the character boundaries of the text, then runs
 * collectMatches once per kind with a builder that turns attribute text and content into the
 * matching variant. A builder that returns nothing drops the element, which is how a missing
 * required attribute is handled. The patterns are compiled on first use and shared afterwards.
 */
#include "Sonqua/TTS/Shared/SSMLTagParser.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "Platform/Text/Graphemes.h"
#include "Platform/Text/RegularExpression.h"

namespace sonqua {

namespace {

// Group 1 is the attribute text, group 2 the content, which holds no "<".
const platform::RegularExpression& phonemePattern() {
    // Since the content cannot hold a "<", an element wrapped around another does not match, while
    // the inner one still can. The attribute text ends at the first ">", even one inside quotes.
    static const platform::RegularExpression pattern("(?i)<phoneme\\s+([^>]+)>([^<]*)</phoneme>");
    return pattern;
}

const platform::RegularExpression& subPattern() {
    static const platform::RegularExpression pattern("(?i)<sub\\s+([^>]+)>([^<]*)</sub>");
    return pattern;
}

const platform::RegularExpression& sayAsPattern() {
    static const platform::RegularExpression pattern("(?i)<say-as\\s+([^>]+)>([^<]*)</say-as>");
    return pattern;
}

// name = 'value' or "value"; either quote may close. The word boundary keeps the "ph" inside
// "alphabet" from reading as a ph attribute.
platform::RegularExpression attributePattern(std::string_view name) {
    // The name goes into the pattern unescaped, so it must hold no character with a special
    // meaning there; the hyphen of "interpret-as" is literal outside brackets.
    return platform::RegularExpression("(?i)\\b" + std::string(name) + "\\s*=\\s*[\"']([^\"']*)[\"']");
}

const platform::RegularExpression& phAttribute() {
    static const platform::RegularExpression pattern = attributePattern("ph");
    return pattern;
}

const platform::RegularExpression& alphabetAttribute() {
    static const platform::RegularExpression pattern = attributePattern("alphabet");
    return pattern;
}

const platform::RegularExpression& aliasAttribute() {
    static const platform::RegularExpression pattern = attributePattern("alias");
    return pattern;
}

const platform::RegularExpression& interpretAsAttribute() {
    static const platform::RegularExpression pattern = attributePattern("interpret-as");
    return pattern;
}

const platform::RegularExpression& formatAttribute() {
    static const platform::RegularExpression pattern = attributePattern("format");
    return pattern;
}

// The value of the first match in the attribute text.
std::optional<std::string> attribute(const platform::RegularExpression& pattern,
                                     std::string_view attributes) {
    const std::vector<platform::RegexMatch> matches = pattern.matches(attributes);
    // Absent and empty are different results: without ph the answer is nullopt and the element is
    // dropped, while ph="" gives an empty string and the element stays.
    if (matches.empty()) {
        return std::nullopt;
    }
    // groups leaves out the whole match, so index 0 is the pattern's first group, the value
    // between the quotes.
    return std::string(matches.front().groups.at(0).value_or(std::string_view()));
}

using TagBuilder = std::function<std::optional<SSMLParsedTag::TagType>(std::string_view attributes,
                                                                       std::string_view content)>;

// Appends one kind's elements to the shared list. The builder gets views into the searched text,
// so it copies what it keeps.
void collectMatches(const platform::RegularExpression& pattern, std::string_view text,
                    const std::vector<bool>& isBoundary, const TagBuilder& build,
                    std::vector<SSMLParsedTag>& tags) {
    for (const platform::RegexMatch& match : pattern.matches(text)) {
        // For "<sub alias='x'>a</sub>" followed by a two-byte combining accent, the match ends at
        // byte 22, but the last ">" and the accent form one character from 21 to 24, so the
        // element is passed over.
        if (!isBoundary[match.begin] || !isBoundary[match.end]) {
            continue;
        }
        const std::string_view attributes = match.groups.at(0).value_or(std::string_view());
        const std::string_view content = match.groups.at(1).value_or(std::string_view());
        if (std::optional<SSMLParsedTag::TagType> type = build(attributes, content)) {
            tags.push_back(SSMLParsedTag{std::move(*type), match.begin, match.end});
        }
    }
}

} // namespace

std::vector<SSMLParsedTag> SSMLTagParser::parse(std::string_view text) {
    // A match that starts or ends inside a character (before a combining mark, say) is no element.
    std::vector<bool> isBoundary(text.size() + 1, false);
    // The visitor reports only where characters end, so the start of the text is marked by hand.
    // The extra slot in the vector is for a match ending at text.size().
    isBoundary[0] = true;
    platform::visitGraphemes(text, [&](std::size_t, std::size_t end) {
        isBoundary[end] = true;
        return true;
    });

    std::vector<SSMLParsedTag> tags;
    collectMatches(
        phonemePattern(), text, isBoundary,
        [](std::string_view attributes, std::string_view content) -> std::optional<SSMLParsedTag::TagType> {
            std::optional<std::string> ph = attribute(phAttribute(), attributes);
            if (!ph) {
                return std::nullopt;
            }
            return SSMLParsedTag::Phoneme{attribute(alphabetAttribute(), attributes).value_or("ipa"),
                                          std::move(*ph), std::string(content)};
        },
        tags);
    collectMatches(
        subPattern(), text, isBoundary,
        [](std::string_view attributes, std::string_view content) -> std::optional<SSMLParsedTag::TagType> {
            std::optional<std::string> alias = attribute(aliasAttribute(), attributes);
            if (!alias) {
                return std::nullopt;
            }
            return SSMLParsedTag::Sub{std::move(*alias), std::string(content)};
        },
        tags);
    collectMatches(
        sayAsPattern(), text, isBoundary,
        [](std::string_view attributes, std::string_view content) -> std::optional<SSMLParsedTag::TagType> {
            std::optional<std::string> interpretAs = attribute(interpretAsAttribute(), attributes);
            if (!interpretAs) {
                return std::nullopt;
            }
            // The format stays optional, so that the reader of a date can tell "none given" from a
            // given one and use its own default.
            return SSMLParsedTag::SayAs{std::move(*interpretAs), attribute(formatAttribute(), attributes),
                                        std::string(content)};
        },
        tags);
    // The matches were gathered kind by kind, so only this sort puts them in text order.
    // Descending starts let SSMLProcessor replace an element without shifting the offsets of those
    // it has yet to handle.
    std::stable_sort(tags.begin(), tags.end(), [](const SSMLParsedTag& first, const SSMLParsedTag& second) {
        return first.begin > second.begin;
    });
    return tags;
}

} // namespace sonqua
