/*
 * Lines up the words of a rewritten text with the recognized words and gives each new word a time.
 * align cuts the text at whitespace, has boostedDifference mark which old positions went and which
 * new ones came, then walks both lists side by side. Kept words carry their times over; a run of
 * removed words hands its time span to the run of inserted words at the same place. The difference
 * compares exact text, so "anna" and "Anna," count as a replacement of one word by one.
 */
#include "Core/Speech/BoostedWordTimings.h"

#include <algorithm>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"

namespace tamsel {
namespace {

// The text's words: the pieces between whitespace characters, empty ones dropped.
std::vector<std::string> boostedTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    for (char32_t codePoint : platform::codePoints(text)) {
        if (platform::isWhitespace(codePoint)) {
            if (!current.empty()) {
                tokens.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // word is collected.
                current.clear();
            }
        } else {
            platform::appendUtf8(current, codePoint);
        }
    }
    if (!current.empty()) {
        tokens.push_back(std::move(current));
    }
    return tokens;
}

// Lower-cased, letters, marks, numbers and the apostrophe only.
std::string boostedNormalForm(std::string_view word) {
    std::string normal;
    for (char32_t codePoint : platform::codePoints(platform::lowercased(word))) {
        if (platform::isAlphanumeric(codePoint) || codePoint == U'\'') {
            platform::appendUtf8(normal, codePoint);
        }
    }
    return normal;
}

// The positions a shortest edit script removes from `from` and inserts into `to`: the common prefix
// and suffix are kept as they are, and Myers' difference runs over what lies between.
struct BoostedDifference {
    // Both sets hold positions in the whole lists, not in the differing middle; boostedDifference
    // adds the prefix length back.
    std::set<std::size_t> removed;
    std::set<std::size_t> inserted;
};

BoostedDifference boostedDifference(const std::vector<std::string_view>& from,
                                    const std::vector<std::string>& to) {
    std::size_t prefix = 0;
    while (prefix < from.size() && prefix < to.size() && from[prefix] == to[prefix]) {
        ++prefix;
    }
    std::size_t suffix = 0;
    // The bounds leave out the prefix, so no word is counted at both ends: from [a] to [a, a] the
    // prefix takes one word, the suffix none, and position 1 is left as inserted.
    while (suffix < from.size() - prefix && suffix < to.size() - prefix &&
           from[from.size() - 1 - suffix] == to[to.size() - 1 - suffix]) {
        ++suffix;
    }
    const auto n = static_cast<std::ptrdiff_t>(from.size() - prefix - suffix);
    const auto m = static_cast<std::ptrdiff_t>(to.size() - prefix - suffix);
    const auto same = [&](std::ptrdiff_t x, std::ptrdiff_t y) {
        return from[prefix + static_cast<std::size_t>(x)] == to[prefix + static_cast<std::size_t>(y)];
    };
    // Diagonal k is x - y and runs from -(n + m) to n + m. One spare slot at each end keeps at(k -
    // 1), at(k + 1) and the slices saved in `rounds` within the vector.
    const std::ptrdiff_t offset = n + m + 1;
    std::vector<std::ptrdiff_t> furthest(static_cast<std::size_t>(2 * offset + 1), 0);
    const auto at = [&](std::ptrdiff_t k) -> std::ptrdiff_t& {
        return furthest[static_cast<std::size_t>(k + offset)];
    };
    // The furthest reaches before each round, only the diagonals that round reads: -d-1 to d+1.
    std::vector<std::vector<std::ptrdiff_t>> rounds;
    std::ptrdiff_t edits = 0;
    for (std::ptrdiff_t d = 0; d <= n + m; ++d) {
        rounds.emplace_back(furthest.begin() + (offset - d - 1), furthest.begin() + (offset + d + 2));
        bool reached = false;
        for (std::ptrdiff_t k = -d; k <= d; k += 2) {
            // Reaches diagonal k by an insertion (from k + 1, x unchanged) or a removal (from k -
            // 1, x one further), whichever got further; on a tie the removal wins. The outermost
            // diagonals have one neighbour to come from.
            std::ptrdiff_t x = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? at(k + 1) : at(k - 1) + 1;
            std::ptrdiff_t y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            at(k) = x;
            if (x >= n && y >= m) {
                reached = true;
                break;
            }
        }
        if (reached) {
            edits = d;
            break;
        }
    }
    BoostedDifference difference;
    std::ptrdiff_t x = n;
    std::ptrdiff_t y = m;
    // Walks back from the end, one edit per round, repeating the forward choice on the reaches
    // saved before that round. For [b] to [c], two edits are found: round 2 goes back over the
    // insertion of 0, round 1 over the removal of 0.
    for (std::ptrdiff_t d = edits; d > 0; --d) {
        const std::vector<std::ptrdiff_t>& before = rounds[static_cast<std::size_t>(d)];
        const auto reach = [&](std::ptrdiff_t k) { return before[static_cast<std::size_t>(k + d + 1)]; };
        const std::ptrdiff_t k = x - y;
        const bool down = k == -d || (k != d && reach(k - 1) < reach(k + 1));
        const std::ptrdiff_t previousK = down ? k + 1 : k - 1;
        const std::ptrdiff_t previousX = reach(previousK);
        const std::ptrdiff_t previousY = previousX - previousK;
        if (down) {
            difference.inserted.insert(prefix + static_cast<std::size_t>(previousY));
        } else {
            difference.removed.insert(prefix + static_cast<std::size_t>(previousX));
        }
        x = previousX;
        y = previousY;
    }
    return difference;
}

} // namespace

std::optional<std::vector<Word>> BoostedWordTimings::align(const std::vector<Word>& words,
                                                           std::string_view text) {
    const std::vector<std::string> tokens = boostedTokens(text);
    if (tokens.empty()) {
        return std::nullopt;
    }
    // The views borrow from `words`, which stays unchanged while they are in use.
    std::vector<std::string_view> texts;
    texts.reserve(words.size());
    for (const Word& word : words) {
        texts.push_back(word.text);
    }
    const BoostedDifference difference = boostedDifference(texts, tokens);
    if (difference.removed.empty() && difference.inserted.empty()) {
        return std::nullopt;
    }
    std::vector<Word> result;
    result.reserve(tokens.size());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < words.size() || j < tokens.size()) {
        if (i < words.size() && j < tokens.size() && !difference.removed.contains(i) &&
            !difference.inserted.contains(j)) {
            // Equal texts have equal normal forms; only differing ones need the comparison.
            if (words[i].text != tokens[j] &&
                boostedNormalForm(words[i].text) != boostedNormalForm(tokens[j])) {
                return std::nullopt;
            }
            result.push_back(Word{.text = tokens[j], .startMs = words[i].startMs, .endMs = words[i].endMs});
            ++i;
            ++j;
            continue;
        }
        // Takes the whole run of removed words and the whole run of inserted words that start
        // here. Either both runs are non-empty and both indexes move on, or the function returns,
        // so the loop ends.
        std::size_t k = i;
        while (k < words.size() && difference.removed.contains(k)) {
            ++k;
        }
        std::size_t l = j;
        while (l < tokens.size() && difference.inserted.contains(l)) {
            ++l;
        }
        if (k == i || l == j) {
            // Only added or only dropped words: nothing to take their times from, or no word to give them to.
            return std::nullopt;
        }
        const std::int64_t start = words[i].startMs;
        // A last word that ends before the first one starts gives a span of 0 instead of negative
        // times.
        const std::int64_t span = std::max<std::int64_t>(words[k - 1].endMs - start, 0);
        const auto count = static_cast<std::int64_t>(l - j);
        // Multiplying before dividing makes each word start where the previous one ends and the
        // last one end exactly at the span's end: 100 ms for three words from 0 gives 0-33, 33-66
        // and 66-100.
        for (std::int64_t q = 0; q < count; ++q) {
            result.push_back(Word{.text = tokens[j + static_cast<std::size_t>(q)],
                                  .startMs = start + (q * span) / count,
                                  .endMs = start + ((q + 1) * span) / count});
        }
        i = k;
        j = l;
    }
    return result;
}

} // namespace tamsel
