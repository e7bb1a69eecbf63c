/*
 * Builds vocabulary contexts from files and gives their terms CTC token ids. A file is taken as
 * JSON or as plain text by its first significant byte; both paths sanitize terms and aliases, drop
 * terms left empty and end in a context with all thresholds filled in. Token ids are added
 * afterwards, either by a caller's function for the terms lacking them or by the CTC tokenizer for
 * all terms. Both of these steps build a new context and keep the order of the terms.
 */
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <optional>
#include <string_view>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/CtcModels.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/CustomVocabularyConfig.h"
#include "Sonqua/Vocabulary/VocabularyTermSanitizer.h"

namespace sonqua {

namespace {

// The weight every term of the text format gets.
constexpr float simpleFormatWeight = 10.0f;
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// The sanitized aliases that are not empty, in order; absent when none is left.
std::optional<std::vector<std::string>> sanitizedAliases(const std::vector<std::string>& aliases) {
    std::vector<std::string> kept;
    for (const std::string& alias : aliases) {
        // Only the sanitized text is used, so an alias's warnings are dropped even where a term's
        // are logged.
        std::string sanitized = sanitizeVocabularyTerm(alias).sanitized;
        if (!sanitized.empty()) {
            kept.push_back(std::move(sanitized));
        }
    }
    if (kept.empty()) {
        return std::nullopt;
    }
    return kept;
}

// Splits at line feed, carriage return, vertical tab, form feed, U+0085, U+2028 and U+2029 (a CR
// LF pair gives an empty line between its two breaks); empty lines are left out.
std::vector<std::string_view> vocabularyLines(std::string_view text) {
    // The UTF-8 forms of U+0085, U+2028 and U+2029. They are compared as whole sequences, because
    // their single bytes also occur inside other characters.
    static constexpr std::string_view multiByteBreaks[] = {"\xC2\x85", "\xE2\x80\xA8", "\xE2\x80\xA9"};
    // The lines are views into the caller's text, which must outlive them.
    std::vector<std::string_view> lines;
    std::size_t lineStart = 0;
    std::size_t position = 0;
    // Closes the line at position and steps over the break. For "a\r\nb" the CR stores "a", the LF
    // finds position equal to lineStart and stores nothing, and the final call stores "b".
    const auto endLine = [&](std::size_t breakLength) {
        if (position > lineStart) {
            lines.push_back(text.substr(lineStart, position - lineStart));
        }
        position += breakLength;
        lineStart = position;
    };
    while (position < text.size()) {
        const char byte = text[position];
        if (byte == '\n' || byte == '\r' || byte == '\v' || byte == '\f') {
            endLine(1);
            continue;
        }
        const std::string_view rest = text.substr(position);
        const auto* lineBreak = std::ranges::find_if(
            multiByteBreaks, [&](std::string_view candidate) { return rest.starts_with(candidate); });
        if (lineBreak != std::end(multiByteBreaks)) {
            endLine(lineBreak->size());
            continue;
        }
        ++position;
    }
    // The last line may have no break after it; a length of 0 closes it at the end of the text.
    endLine(0);
    return lines;
}

// "term" or "term: alias, alias"; nothing for a blank line, a comment or a term that sanitizes
// to nothing.
std::optional<CustomVocabularyTerm> simpleFormatTerm(std::string_view line) {
    const std::string_view trimmed = platform::trimmingWhitespace(line);
    // Tested after trimming, so an indented "#" starts a comment too.
    if (trimmed.empty() || trimmed.starts_with('#')) {
        return std::nullopt;
    }
    std::string_view termText = trimmed;
    std::vector<std::string> aliases;
    // Only the first colon separates; later ones stay in the alias text.
    if (const std::size_t colon = trimmed.find(':'); colon != std::string_view::npos) {
        termText = platform::trimmingWhitespace(trimmed.substr(0, colon));
        std::string_view aliasList = trimmed.substr(colon + 1);
        // Starting at 0 lets the loop run at least once, and the pass that finds no comma takes
        // the rest as the last alias. " Ann, , Anna" gives "Ann" and "Anna", the blank piece being
        // skipped.
        for (std::size_t comma = 0; comma != std::string_view::npos;) {
            comma = aliasList.find(',');
            const std::string_view alias = platform::trimmingWhitespace(aliasList.substr(0, comma));
            if (!alias.empty()) {
                aliases.emplace_back(alias);
            }
            if (comma != std::string_view::npos) {
                aliasList.remove_prefix(comma + 1);
            }
        }
    }
    std::string text = sanitizeVocabularyTerm(termText).sanitized;
    if (text.empty()) {
        return std::nullopt;
    }
    return CustomVocabularyTerm(std::move(text), simpleFormatWeight, sanitizedAliases(aliases));
}

} // namespace

// Looks only at the first significant byte, then lets the chosen loader read the file again. A
// file that starts with "{" but is broken JSON therefore throws and is not retried as text.
CustomVocabularyContext CustomVocabularyContext::loadVocabularyFile(const std::filesystem::path& file) {
    const std::string bytes = platform::readFile(file);
    const std::size_t first = bytes.find_first_not_of(" \t\n\r");
    if (first != std::string::npos && bytes[first] == '{') {
        return load(file);
    }
    return loadFromSimpleFormat(file);
}

CustomVocabularyContext CustomVocabularyContext::load(const std::filesystem::path& file) {
    const CustomVocabularyConfig config =
        customVocabularyConfigFromJSON(nlohmann::ordered_json::parse(platform::readFile(file)));
    const AppLogger logger("CustomVocabulary");
    std::vector<CustomVocabularyTerm> terms;
    for (const CustomVocabularyTerm& term : config.terms) {
        SanitizedVocabularyTerm text = sanitizeVocabularyTerm(term.text());
        if (!text.warnings.empty()) {
            logger.warning(fmt::format("Term '{}': {}", term.text(), fmt::join(text.warnings, ", ")));
        }
        if (text.sanitized.empty()) {
            logger.warning(fmt::format("Term '{}' is empty after sanitization, skipping", term.text()));
            continue;
        }
        // Weight, ids and similarity pass through as the document gave them; an absent weight
        // stays absent here, unlike in the text format.
        terms.emplace_back(std::move(text.sanitized), term.weight(),
                           term.aliases() ? sanitizedAliases(*term.aliases()) : std::nullopt, term.tokenIds(),
                           term.ctcTokenIds(), term.minSimilarity());
    }
    return CustomVocabularyContext(std::move(terms), config.alpha.value_or(defaultAlpha),
                                   config.minCtcScore.value_or(defaultMinCtcScore),
                                   config.minSimilarity.value_or(defaultMinSimilarity),
                                   config.minCombinedConfidence.value_or(defaultMinCombinedConfidence),
                                   config.minTermLength.value_or(defaultMinTermLength));
}

CustomVocabularyContext CustomVocabularyContext::loadFromSimpleFormat(const std::filesystem::path& file) {
    const std::string bytes = platform::readFile(file);
    // The whole file is checked before it is split, so one bad byte anywhere, even in a comment,
    // rejects it all.
    if (!platform::isValidUtf8(bytes)) {
        throw platform::FileError(fmt::format("cannot read {}: the file is not UTF-8 text", file.string()));
    }
    std::string_view text = bytes;
    // A byte-order mark says how the file is encoded; it is no part of the first term.
    if (text.starts_with(byteOrderMark)) {
        text.remove_prefix(byteOrderMark.size());
    }
    std::vector<CustomVocabularyTerm> terms;
    for (std::string_view line : vocabularyLines(text)) {
        if (std::optional<CustomVocabularyTerm> term = simpleFormatTerm(line)) {
            terms.push_back(std::move(*term));
        }
    }
    return CustomVocabularyContext(std::move(terms), defaultAlpha, defaultMinCtcScore, defaultMinSimilarity,
                                   defaultMinCombinedConfidence, defaultMinTermLength);
}

CustomVocabularyContext::TokenizingResult CustomVocabularyContext::tokenizingMissingCtcTokens(
    const std::function<std::vector<int>(const std::string&)>& tokenize) const {
    // Starts with no terms but the same thresholds; this object stays unchanged.
    TokenizingResult result{
        .context = CustomVocabularyContext({}, alpha, minCtcScore, minSimilarity, minCombinedConfidence,
                                           minTermLength),
        .tokenized = 0,
        .dropped = {},
    };
    for (const CustomVocabularyTerm& term : terms) {
        // An empty id list counts as missing, so such a term is tokenized again.
        if (term.ctcTokenIds() && !term.ctcTokenIds()->empty()) {
            result.context.terms.push_back(term);
            continue;
        }
        std::vector<int> ids = tokenize(term.text());
        if (ids.empty()) {
            result.dropped.push_back(term.text());
            continue;
        }
        // Terms are immutable, so a new one is built with every other value carried over. Of three
        // terms, one with ids, one tokenized to [5, 8] and one to nothing, the result holds two,
        // with tokenized at 1 and one dropped text.
        result.context.terms.emplace_back(term.text(), term.weight(), term.aliases(), term.tokenIds(),
                                          std::move(ids), term.minSimilarity());
        ++result.tokenized;
    }
    return result;
}

std::pair<CustomVocabularyContext, CtcModels>
CustomVocabularyContext::loadWithCtcTokens(const std::string& path, CtcModelVariant ctcVariant,
                                           const DownloadContext& context) {
    // Passing no folder makes the download use the variant's default one, the same folder the
    // tokenizer is loaded from below; the two must agree. The models come first, so an unreadable
    // vocabulary file is reported only after any download.
    CtcModels models = CtcModels::downloadAndLoad(std::nullopt, ctcVariant, context);
    const CustomVocabularyContext vocabulary = loadVocabularyFile(path);
    const std::shared_ptr<CtcTokenizer> tokenizer =
        CtcTokenizer::load(CtcModels::defaultCacheDirectory(ctcVariant));
    CustomVocabularyContext tokenized({}, vocabulary.alpha, vocabulary.minCtcScore, vocabulary.minSimilarity,
                                      vocabulary.minCombinedConfidence, vocabulary.minTermLength);
    for (const CustomVocabularyTerm& term : vocabulary.terms) {
        // Uses the form with the word-boundary mark only, not both variants.
        std::vector<int> ids = tokenizer->encode(term.text());
        if (ids.empty()) {
            continue;
        }
        tokenized.terms.emplace_back(term.text(), term.weight(), term.aliases(), std::nullopt, std::move(ids),
                                     term.minSimilarity());
    }
    return {std::move(tokenized), std::move(models)};
}

} // namespace sonqua
