#include "Core/Model/Ask.h"

#include <algorithm>
#include <array>

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Platform/Text/Utf8.h"

namespace tamsel {

namespace {

constexpr std::size_t maximumKeywords = 6;

constexpr std::array<std::string_view, 33> stopwords{
    "a",   "an",   "the",   "is",  "was",  "are",  "were", "to",  "of",  "in", "on",
    "for", "and",  "or",    "it",  "that", "this", "what", "who", "did", "do", "does",
    "how", "when", "where", "why", "be",   "by",   "at",   "as",  "if",  "so", "i",
};

// Letters and numbers, judged by a character's first scalar, which is a mark only for
// a mark standing alone.
bool isLetterOrNumber(std::string_view character) {
    std::vector<char32_t> scalars = platform::codePoints(platform::firstGrapheme(character));
    return !scalars.empty() && platform::isAlphanumeric(scalars.front());
}

std::vector<std::string> words(std::string_view text) {
    std::vector<std::string> result;
    std::string current;
    for (const std::string& character : platform::graphemes(platform::lowercased(text))) {
        if (isLetterOrNumber(character)) {
            current += character;
        } else if (!current.empty()) {
            result.push_back(std::move(current));
            current.clear();
        }
    }
    if (!current.empty()) {
        result.push_back(std::move(current));
    }
    return result;
}

} // namespace

std::vector<std::string> Ask::keywords(std::string_view text) {
    std::vector<std::string> collected;
    // Canonically equivalent spellings of one word are one keyword.
    std::vector<std::string> collectedForms;
    for (std::string& word : words(text)) {
        if (collected.size() == maximumKeywords) {
            break;
        }
        if (platform::graphemeCount(word) < 2 || std::ranges::find(stopwords, word) != stopwords.end()) {
            continue;
        }
        std::string form = platform::normalized(word, platform::NormalizationForm::nfc);
        if (std::ranges::find(collectedForms, form) != collectedForms.end()) {
            continue;
        }
        collectedForms.push_back(std::move(form));
        collected.push_back(std::move(word));
    }
    return collected;
}

std::string Ask::ftsQuery(const std::vector<std::string>& keywords) {
    std::string query;
    for (const std::string& keyword : keywords) {
        if (!query.empty()) {
            query += " OR ";
        }
        query += keyword;
        query += '*';
    }
    return query;
}

} // namespace tamsel
