#include <algorithm>
#include <limits>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sentencepiece_processor.h>

#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"
#include "tests/Support/SentencePieceModelWriter.h"

namespace sonqua {
namespace {

using tamsel::testing::SentencePieceModelPiece;
using tamsel::testing::SentencePieceType;

// An unknown and two control pieces, the 256 byte pieces and a vocabulary of letters, pairs and
// triples with distinct negative scores.
std::vector<SentencePieceModelPiece> referencePieces() {
    std::vector<SentencePieceModelPiece> pieces{{"<unk>", 0, SentencePieceType::unknown},
                                                {"<s>", 0, SentencePieceType::control},
                                                {"</s>", 0, SentencePieceType::control}};
    const std::vector<SentencePieceModelPiece> bytes = tamsel::testing::sentencePieceBytePieces();
    pieces.insert(pieces.end(), bytes.begin(), bytes.end());
    std::vector<std::string> texts{"\u2581"};
    for (char letter = 'a'; letter <= 'h'; ++letter) {
        texts.emplace_back(1, letter);
        texts.push_back("\u2581" + std::string(1, letter));
    }
    for (const char* text : {"ab", "ba", "cd", "abc", "\u2581ab", "\u2581cab", "de", "efg", "\u2581hh", "gh",
                             "ha", "\u2581bad", "cafe", "ded"}) {
        texts.emplace_back(text);
    }
    for (std::size_t index = 0; index < texts.size(); ++index) {
        // Distinct and irregular, so that no two paths tie.
        const float score =
            -1.0F - 0.731F * static_cast<float>(index) - 0.0137F * static_cast<float>(index % 7);
        pieces.push_back({texts[index], score});
    }
    return pieces;
}

// Single-spaced words of covered letters and of characters no piece covers.
std::string randomText(std::mt19937& generator) {
    static const std::vector<std::string> characters{
        "a", "b", "c", "d", "e", "f", "g", "h", "\u00E9", "\u00DF", "\u4E2D", "\u0436", "z", "\U0001F600"};
    std::uniform_int_distribution<int> wordCount(1, 8);
    std::uniform_int_distribution<int> wordLength(1, 7);
    std::uniform_int_distribution<std::size_t> character(0, characters.size() - 1);
    std::string text;
    const int words = wordCount(generator);
    for (int word = 0; word < words; ++word) {
        if (word > 0) {
            text += ' ';
        }
        const int length = wordLength(generator);
        for (int at = 0; at < length; ++at) {
            text += characters[character(generator)];
        }
    }
    return text;
}

TEST(SentencePieceReferenceTest, RandomTextsGetTheIdsLibsentencepieceGives) {
    const std::string model = tamsel::testing::sentencePieceModel(referencePieces(), true);
    sentencepiece::SentencePieceProcessor reference;
    ASSERT_TRUE(reference.LoadFromSerializedProto(model).ok());
    const SentencePieceTokenizer tokenizer(model);

    std::mt19937 generator(20261217);
    for (int round = 0; round < 500; ++round) {
        const std::string text = randomText(generator);
        std::vector<int> expected;
        ASSERT_TRUE(reference.Encode(text, &expected).ok());
        EXPECT_EQ(tokenizer.encode(text), expected) << text;
    }
}

// The search as first written, the reference of the one-pass search: from every scalar each length
// up to the longest piece is looked up whole, and a scalar no one-scalar piece covers falls back (to
// nothing: the model below has no byte pieces).
std::vector<int> searchFromEveryPlace(const std::vector<SentencePieceModelPiece>& pieces, float unknownScore,
                                      const std::vector<std::string>& scalars) {
    std::map<std::string, int> ids;
    std::size_t longest = 0;
    for (std::size_t id = 0; id < pieces.size(); ++id) {
        ids[pieces[id].text] = static_cast<int>(id);
        longest = std::max(longest, pieces[id].text.size());
    }
    const std::size_t count = scalars.size();
    std::vector<float> best(count + 1, -std::numeric_limits<float>::infinity());
    std::vector<std::pair<int, std::size_t>> back(count + 1);
    best[0] = 0;
    for (std::size_t start = 0; start < count; ++start) {
        std::string candidate;
        bool single = false;
        for (std::size_t end = start + 1; end <= count && end - start <= longest; ++end) {
            candidate += scalars[end - 1];
            const auto found = ids.find(candidate);
            if (found == ids.end()) {
                continue;
            }
            single = single || end == start + 1;
            const float score = pieces[static_cast<std::size_t>(found->second)].score + best[start];
            if (best[end] < score) {
                best[end] = score;
                back[end] = {found->second, start};
            }
        }
        if (!single && best[start + 1] < best[start] + unknownScore) {
            best[start + 1] = best[start] + unknownScore;
            back[start + 1] = {-1, start};
        }
    }
    std::vector<int> result;
    for (std::size_t position = count; position > 0; position = back[position].second) {
        if (back[position].first >= 0) {
            result.push_back(back[position].first);
        }
    }
    std::reverse(result.begin(), result.end());
    return result;
}

// Runs of two letters and of a two-byte letter, pieces up to 40 of them long that begin inside one
// another: long runs whose pieces end at many places. Pieces swapped in place tie, which
// libsentencepiece breaks its own way; the ids are those of the search from every place.
TEST(SentencePieceReferenceTest, LongRunsOverPiecesInsideOneAnotherGetTheIdsOfTheSearchFromEveryPlace) {
    static const std::vector<std::string> letters{"a", "b", "\u00E9"};
    std::vector<SentencePieceModelPiece> pieces{{"<unk>", 0, SentencePieceType::unknown},
                                                {"\u2581", -1},
                                                {letters[0], -8.1F},
                                                {letters[1], -8.3F},
                                                {letters[2], -9.7F}};
    std::set<std::string> texts{"\u2581", letters[0], letters[1], letters[2]};
    std::mt19937 generator(122);
    std::uniform_int_distribution<int> letter(0, 2);
    std::uniform_real_distribution<float> score(-30, -1);
    // Mostly the two plain letters, now and then the two-byte one.
    const auto randomLetter = [&](std::size_t at) {
        return letters[static_cast<std::size_t>(at % 7 == 3 ? letter(generator) : letter(generator) % 2)];
    };
    for (std::size_t length = 2; length <= 40; ++length) {
        for (int variant = 0; variant < 6; ++variant) {
            std::string text;
            for (std::size_t at = 0; at < length; ++at) {
                text += randomLetter(at);
            }
            if (texts.insert(text).second) {
                pieces.push_back({text, score(generator)});
            }
        }
    }
    const SentencePieceTokenizer tokenizer(tamsel::testing::sentencePieceModel(pieces, false));

    std::uniform_int_distribution<int> runLength(1, 3000);
    for (int round = 0; round < 40; ++round) {
        std::string text;
        std::vector<std::string> scalars{"\u2581"};
        const int length = runLength(generator);
        for (int at = 0; at < length; ++at) {
            scalars.push_back(randomLetter(static_cast<std::size_t>(at)));
            text += scalars.back();
        }
        ASSERT_EQ(tokenizer.encode(text), searchFromEveryPlace(pieces, tokenizer.unknownScore(), scalars))
            << text;
    }
}

} // namespace
} // namespace sonqua
