/*
 * Turns text into fixed-width rows of symbol ids with matching masks. encode() checks the
 * language, lets preprocess() rewrite and tag the text, then looks up each Unicode scalar in the
 * table given at construction. The rewriting steps run in a fixed order, and later ones tidy up
 * what earlier ones leave behind. The lengths gathered on the way are those after cutting to the
 * width, and mask() turns them into ones and zeros. The table is not changed after construction.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3UnicodeProcessor.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <utility>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/RegularExpression.h"
#include "Platform/Text/Replacing.h"
#include "Platform/Text/Trimming.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Constants.h"
#include "Sonqua/TTS/Supertonic/Supertonic3Error.h"

namespace sonqua {

namespace {

using Replacement = std::pair<std::string_view, std::string_view>;

constexpr std::array<Replacement, 17> symbolReplacements{{
    {"\u2013", "-"},
    {"\u2011", "-"},
    {"\u2014", "-"},
    {"_", " "},
    {"\u201C", "\""},
    {"\u201D", "\""},
    {"\u2018", "'"},
    {"\u2019", "'"},
    {"\u00B4", "'"},
    {"`", "'"},
    {"[", " "},
    {"]", " "},
    {"|", " "},
    {"/", " "},
    {"#", " "},
    {"\u2192", " "},
    {"\u2190", " "},
}};

constexpr std::array<std::string_view, 5> decorativeSymbols{"\u2665", "\u2606", "\u2661", "\u00A9", "\\"};

// The comma is part of the pattern, so "e.g." without one is left alone. The replacements bring
// their own spaces, and any doubled ones are collapsed later.
constexpr std::array<Replacement, 3> expressionReplacements{{
    {"@", " at "},
    {"e.g.,", "for example, "},
    {"i.e.,", "that is, "},
}};

constexpr std::array<Replacement, 7> spaceBeforePunctuation{{
    {" ,", ","},
    {" .", "."},
    {" !", "!"},
    {" ?", "?"},
    {" ;", ";"},
    {" :", ":"},
    {" '", "'"},
}};

constexpr std::array<Replacement, 3> doubledQuotes{{{"\"\"", "\""}, {"''", "'"}, {"``", "`"}}};

// Characters after which a text needs no full stop.
constexpr std::array<char32_t, 24> finalPunctuation{
    U'.',      U'!',      U'?',      U';',      U':',      U',',      U'\'',     U'"',
    U'\u201C', U'\u201D', U'\u2018', U'\u2019', U')',      U']',      U'}',      U'\u2026',
    U'\u3002', U'\u300D', U'\u300F', U'\u3011', U'\u3009', U'\u300B', U'\u203A', U'\u00BB'};

// The bounds are inclusive. Scalars from 0x1F650 to 0x1F67F fall between two ranges and are kept.
bool isPictograph(char32_t scalar) {
    return (scalar >= 0x2600 && scalar <= 0x27BF) || (scalar >= 0x1F1E6 && scalar <= 0x1F1FF) ||
           (scalar >= 0x1F300 && scalar <= 0x1F64F) || (scalar >= 0x1F680 && scalar <= 0x1FAFF);
}

std::string withoutPictographs(std::string_view text) {
    std::string kept;
    kept.reserve(text.size());
    for (char32_t scalar : platform::codePoints(text)) {
        if (!isPictograph(scalar)) {
            platform::appendUtf8(kept, scalar);
        }
    }
    return kept;
}

bool endsWithFinalPunctuation(std::string_view text) {
    // Decoded to scalars because a mark such as U+201D takes several bytes in UTF-8, so the last
    // byte alone would not identify it.
    const std::vector<char32_t> scalars = platform::codePoints(text);
    return !scalars.empty() && std::find(finalPunctuation.begin(), finalPunctuation.end(), scalars.back()) !=
                                   finalPunctuation.end();
}

} // namespace

Supertonic3UnicodeProcessor::Supertonic3UnicodeProcessor(std::vector<std::int64_t> indexer)
    : indexer_(std::move(indexer)) {}

std::string Supertonic3UnicodeProcessor::preprocess(std::string_view text, std::string_view lang) {
    // Decomposition comes first so that the later steps and the table see plain forms: the
    // ligature U+FB01 becomes "fi", and an accented letter becomes its base letter and a combining
    // mark, two scalars with an id each.
    std::string result = withoutPictographs(platform::normalized(text, platform::NormalizationForm::nfkd));
    for (const auto& [from, to] : symbolReplacements) {
        result = platform::replacingAll(result, from, to);
    }
    for (std::string_view symbol : decorativeSymbols) {
        result = platform::replacingAll(result, symbol, "");
    }
    for (const auto& [from, to] : expressionReplacements) {
        result = platform::replacingAll(result, from, to);
    }
    // Has to follow the symbol replacements, which can put a space before punctuation: "[a]."
    // becomes " a ." and then " a.".
    for (const auto& [from, to] : spaceBeforePunctuation) {
        result = platform::replacingAll(result, from, to);
    }
    for (const auto& [from, to] : doubledQuotes) {
        // One pass can leave a new pair behind: four quotes become two, and only the second pass
        // makes them one. The loop ends because each pass shortens the text.
        while (result.find(from) != std::string::npos) {
            result = platform::replacingAll(result, from, to);
        }
    }
    static const platform::RegularExpression whitespaceRun("\\s+");
    result = whitespaceRun.replacingMatches(result, [](const platform::RegexMatch&) { return " "; });
    result = std::string(platform::trimmingWhitespace(result));
    // Tested after trimming, since a trailing space would hide the final mark. Empty text gets no
    // full stop and yields just the two tags.
    if (!result.empty() && !endsWithFinalPunctuation(result)) {
        result += ".";
    }
    return "<" + std::string(lang) + ">" + result + "</" + std::string(lang) + ">";
}

std::vector<std::vector<std::vector<float>>>
Supertonic3UnicodeProcessor::mask(const std::vector<std::int64_t>& lengths, std::int64_t maxLen) {
    std::vector<std::vector<std::vector<float>>> rows;
    rows.reserve(lengths.size());
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(maxLen, 0));
    for (std::int64_t length : lengths) {
        std::vector<float> row(width, 0.0f);
        // Lengths 3 and 9 with maxLen 5 give 1 1 1 0 0 and five ones. Without the upper bound the
        // fill would run past the row.
        const auto ones = static_cast<std::size_t>(std::clamp<std::int64_t>(length, 0, maxLen));
        std::fill_n(row.begin(), ones, 1.0f);
        // The braces wrap the row in a list of its own, which gives the middle dimension of 1 in
        // the {1, 1, width} mask tensor.
        rows.push_back({std::move(row)});
    }
    return rows;
}

Supertonic3UnicodeProcessor::Encoded
Supertonic3UnicodeProcessor::encode(const std::vector<std::string>& texts,
                                    const std::vector<std::string>& languages) const {
    if (texts.size() != languages.size()) {
        throw std::invalid_argument("Supertonic3 encode takes one language per text");
    }
    constexpr std::int64_t width = Supertonic3Constants::textTFixed;
    Encoded encoded;
    std::vector<std::int64_t> lengths;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // Checked before the code is written into the tags. One unsupported language fails the
        // whole call, and the texts already encoded are dropped.
        if (!Supertonic3Constants::isAvailableLanguage(languages[i])) {
            throw Supertonic3Error::unsupportedLanguageError(languages[i]);
        }
        const std::vector<char32_t> scalars = platform::codePoints(preprocess(texts[i], languages[i]));
        // Tags count toward the width: "<en>" and "</en>" take 9 of 128 scalars, leaving 119 for
        // the text and its added full stop. Anything beyond is cut from the end, beginning with
        // the closing tag.
        const std::size_t used = std::min<std::size_t>(scalars.size(), width);
        std::vector<std::int64_t> ids(width, 0);
        for (std::size_t position = 0; position < used; ++position) {
            const char32_t scalar = scalars[position];
            // The scalar's value is the index into the table, so the bound has to be checked
            // before reading.
            ids[position] = scalar < indexer_.size() ? indexer_[scalar] : -1;
        }
        encoded.ids.push_back(std::move(ids));
        lengths.push_back(static_cast<std::int64_t>(used));
    }
    encoded.mask = mask(lengths, width);
    return encoded;
}

} // namespace sonqua
