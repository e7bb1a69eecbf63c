/*
 * Measures how far a recognizer's text is from the expected one, by whole words. Both texts go
 * through scoredWords, then alignWords fills an edit-distance table and walks it back into a list
 * of steps, and wordErrorRate counts the steps that are not matches. alignWords compares words
 * exactly, so case and punctuation must be gone before it runs.
 */
#include "tests/Support/WordErrorRate.h"

#include <algorithm>
#include <cctype>
#include <sstream>

namespace tamsel::testing {

std::vector<std::string> scoredWords(const std::string& text) {
    std::vector<std::string> result;
    std::istringstream in(text);
    for (std::string word; in >> word;) {
        std::string plain;
        for (const char c : word) {
            if (std::isalnum(static_cast<unsigned char>(c)) || c == '\'') {
                plain += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            }
        }
        // A token of punctuation alone leaves no word: "Don't -- STOP!" gives "don't" and "stop".
        if (!plain.empty()) {
            result.push_back(plain);
        }
    }
    return result;
}

std::vector<WordEdit> alignWords(const std::vector<std::string>& reference,
                                 const std::vector<std::string>& hypothesis) {
    const std::size_t rows = reference.size() + 1;
    const std::size_t columns = hypothesis.size() + 1;
    // Cell (i, j) is the fewest edits that turn the first i reference words into the first j
    // hypothesis words, stored row by row.
    std::vector<std::size_t> cost(rows * columns);
    const auto at = [columns, &cost](std::size_t i, std::size_t j) -> std::size_t& { return cost[i * columns + j]; };
    for (std::size_t i = 0; i < rows; ++i) {
        at(i, 0) = i;
    }
    for (std::size_t j = 0; j < columns; ++j) {
        at(0, j) = j;
    }
    for (std::size_t i = 1; i < rows; ++i) {
        for (std::size_t j = 1; j < columns; ++j) {
            const std::size_t change = reference[i - 1] == hypothesis[j - 1] ? 0 : 1;
            at(i, j) = std::min({at(i - 1, j) + 1, at(i, j - 1) + 1, at(i - 1, j - 1) + change});
        }
    }
    std::vector<WordEdit> edits;
    std::size_t i = reference.size();
    std::size_t j = hypothesis.size();
    while (i > 0 || j > 0) {
        const int r = static_cast<int>(i) - 1;
        const int h = static_cast<int>(j) - 1;
        // On a tie the diagonal wins: "a b" against "b c" gives two substitutions, not a deletion,
        // a match and an insertion, which also cost 2.
        if (i > 0 && j > 0 && at(i, j) == at(i - 1, j - 1) + (reference[i - 1] == hypothesis[j - 1] ? 0 : 1)) {
            const bool same = reference[i - 1] == hypothesis[j - 1];
            edits.push_back({same ? WordEdit::Kind::match : WordEdit::Kind::substitution, r, h});
            --i;
            --j;
        } else if (i > 0 && at(i, j) == at(i - 1, j) + 1) {
            // Here j counts the hypothesis words before the gap.
            edits.push_back({WordEdit::Kind::deletion, r, static_cast<int>(j)});
            --i;
        } else {
            edits.push_back({WordEdit::Kind::insertion, static_cast<int>(i), h});
            --j;
        }
    }
    std::reverse(edits.begin(), edits.end());
    return edits;
}

double wordErrorRate(const std::vector<std::string>& reference, const std::vector<std::string>& hypothesis) {
    if (reference.empty()) {
        return 0;
    }
    const auto edits = alignWords(reference, hypothesis);
    const auto errors = std::count_if(edits.begin(), edits.end(),
                                      [](const WordEdit& edit) { return edit.kind != WordEdit::Kind::match; });
    // Insertions can take the rate above 1: one reference word against three hypothesis words, one
    // of them right, gives 2.
    return static_cast<double>(errors) / static_cast<double>(reference.size());
}

} // namespace tamsel::testing
