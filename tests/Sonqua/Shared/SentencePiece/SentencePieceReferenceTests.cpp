#include <random>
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

} // namespace
} // namespace sonqua
