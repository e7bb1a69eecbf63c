/*
 * Builds the model and both texts once, in a function-local static, so later callers get a
 * reference to the same object. A fixed-seed generator makes 20,000 marked words, whose substrings
 * are counted, ranked and turned into scored pieces, and then goes on to draw the words of the
 * texts. Because one generator runs through both stages, an extra draw in the first changes the
 * texts made in the second.
 */
#include "bench/Sonqua/SentencePieceBenchInput.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <random>
#include <vector>

#include "tests/Support/SentencePieceModelWriter.h"

namespace sonqua::bench {

namespace {

using tamsel::testing::SentencePieceModelPiece;
using tamsel::testing::SentencePieceType;

constexpr std::size_t sentencePieceBenchVocabulary = 4001;

// Joins one to four syllables. Each starts with a lower-case ASCII letter, which the capitalizing
// step below relies on.
std::string benchWord(std::mt19937& random) {
    static const std::vector<std::string> syllables{"ka", "ri", "to", "en",  "sa", "mo", "lu",
                                                    "de", "an", "pe", "ish", "or", "ne", "vi",
                                                    "st", "ar", "el", "qu",  "on", "ty"};
    std::uniform_int_distribution<int> count(1, 4);
    std::uniform_int_distribution<std::size_t> syllable(0, syllables.size() - 1);
    std::string word;
    for (int index = count(random); index > 0; --index) {
        word += syllables[syllable(random)];
    }
    return word;
}

} // namespace

const SentencePieceBenchInput& sentencePieceBenchInput() {
    static const SentencePieceBenchInput input = [] {
        std::mt19937 random(92);
        std::map<std::string, int> frequencies;
        for (int index = 0; index < 20000; ++index) {
            const std::string word = "\u2581" + benchWord(random);
            // Substrings of up to 6 bytes, the marker counted as one scalar of 3.
            for (std::size_t start = 0; start < word.size(); ++start) {
                // Starts 1 and 2 fall inside the three UTF-8 bytes of the marker; a piece cut
                // there would not be valid UTF-8.
                if (start > 0 && start < 3) {
                    continue;
                }
                // The limit counts bytes: from start 0 it allows the marker and up to five
                // letters, from a later start up to eight letters.
                for (std::size_t length = 1; start + length <= word.size() && length <= 8; ++length) {
                    if (start == 0 && length < 3) {
                        continue;
                    }
                    ++frequencies[word.substr(start, length)];
                }
            }
        }
        std::vector<std::pair<int, std::string>> ranked;
        for (const auto& [text, frequency] : frequencies) {
            ranked.emplace_back(frequency, text);
        }
        // Sorting through reverse iterators puts the highest frequency first, with equal counts in
        // descending text order, so the cut at the vocabulary size is deterministic.
        std::sort(ranked.rbegin(), ranked.rend());

        std::vector<SentencePieceModelPiece> pieces{{"<unk>", 0, SentencePieceType::unknown},
                                                    {"<s>", 0, SentencePieceType::control},
                                                    {"</s>", 0, SentencePieceType::control}};
        const std::vector<SentencePieceModelPiece> bytes = tamsel::testing::sentencePieceBytePieces();
        pieces.insert(pieces.end(), bytes.begin(), bytes.end());
        double total = 0;
        for (const auto& [frequency, text] : ranked) {
            // The total includes substrings the cut drops, so 50 occurrences among 100,000 score
            // log(0.0005), about -7.6.
            total += frequency;
        }
        for (const auto& [frequency, text] : ranked) {
            if (pieces.size() == sentencePieceBenchVocabulary) {
                break;
            }
            pieces.push_back({text, static_cast<float>(std::log(frequency / total))});
        }

        SentencePieceBenchInput made;
        made.model = tamsel::testing::sentencePieceModel(pieces, true);
        std::uniform_int_distribution<int> accent(0, 49);
        std::uniform_int_distribution<int> sentenceLength(4, 24);
        int left = sentenceLength(random);
        for (int index = 0; index < sentencePieceBenchWords; ++index) {
            std::string word = benchWord(random);
            if (accent(random) == 0) {
                word += "\u00E9";
            }
            made.text += (index == 0 ? "" : " ") + word;
            const bool starts =
                made.sentences.empty() || made.sentences.back() == '.' || made.sentences.back() == '?';
            if (starts) {
                // 'k' becomes 107 - 97 + 65 = 75, 'K'. The plain text took the word before this
                // change and stays in lower case.
                word[0] = static_cast<char>(word[0] - 'a' + 'A');
            }
            made.sentences += (index == 0 ? "" : " ") + word;
            if (--left == 0) {
                made.sentences += index % 3 == 0 ? "?" : ".";
                left = sentenceLength(random);
            } else if (accent(random) < 4) {
                made.sentences += ",";
            }
        }
        return made;
    }();
    return input;
}

} // namespace sonqua::bench
