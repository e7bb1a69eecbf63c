/*
 * Checks the steps that turn a text into model input: cleaning and normalizing, splitting into
 * sentences, clauses and words, packing the pieces into chunks, and building embeddings and input
 * arrays. Splitting and packing are measured with a tokenizer that makes one token per character,
 * so every budget in the expectations can be counted by hand. The chunk tests build on the
 * splitting rules tested before them, and on the cache and frame estimates tested after them. Bad
 * input is checked through the exact text of the failure it raises.
 */
#include <bit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerChunking.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerText.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsProcessingFailure.h"
#include "tests/Support/SentencePieceModelWriter.h"

namespace sonqua {
namespace {

using namespace PocketTtsSynthesizer;
using testing::processingFailure;
using Strings = std::vector<std::string>;

const PocketTtsLanguage english = PocketTtsLanguage::english;
const PocketTtsLanguage french = PocketTtsLanguage::french24L;

// One piece per printable ASCII character and one for the space marker: a text of n characters is
// 1 + n tokens (the leading marker, then one per character, a space being a marker).
const SentencePieceTokenizer& characterTokenizer() {
    // Built on first use and shared by the tests from then on, so the returned reference stays
    // valid for the whole run.
    static const SentencePieceTokenizer tokenizer = [] {
        std::vector<tamsel::testing::SentencePieceModelPiece> pieces{{"\u2581", -1}};
        // '~' is 126, so the last increment gives 127, which still fits a signed `char` and ends
        // the loop.
        for (char character = '!'; character <= '~'; ++character) {
            pieces.push_back({std::string(1, character), -1});
        }
        return SentencePieceTokenizer(tamsel::testing::sentencePieceModel(pieces, false));
    }();
    return tokenizer;
}

// A text of fewer than five words is padded with eight spaces and gets 3 frames after the end of
// speech; from five words on it gets 1 and no padding. Trailing separators give way to a period,
// so "wait;:" becomes "Wait.". A mid-sentence piece keeps its lower case and its comma and is
// never padded, even at two words. An empty text becomes padding alone, with no period.
TEST(PocketTtsTextPreparationTest, NormalizingFinishesASentenceAndPadsShortOnes) {
    struct Normalized {
        std::string text;
        bool isMidSentence;
        std::string expected;
        int framesAfterEos;
    };
    const std::vector<Normalized> cases{
        {"hello, world,", false, "        Hello, world.", 3},
        {"the cat sat on mats", false, "The cat sat on mats.", 1},
        {"  some \n\t text,  ", true, "some text,", 1},
        {"", false, "        ", 3},
        {"wait;:", false, "        Wait.", 3},
        {"\"quoted words are kept as written\"", false, "\"quoted words are kept as written\".", 1},
        {"\u00BFqu\u00E9 pasa aqu\u00ED hoy amigo?", false, "\u00BFqu\u00E9 pasa aqu\u00ED hoy amigo?", 1},
        {"\u00E9t\u00E9 is over now friends!", false, "\u00C9t\u00E9 is over now friends!", 1},
        {"\u2018it\u2019s\u2019 \u201Cfine\u201D", false, "        'it's' \"fine\".", 3},
    };
    for (const Normalized& item : cases) {
        // The whole pair is compared, so a wrong frame count fails even where the text is right.
        EXPECT_EQ(normalizeText(item.text, item.isMidSentence, english),
                  (std::pair<std::string, int>{item.expected, item.framesAfterEos}))
            << item.text;
    }
}

// English keeps guillemets as written. Curly quotes, by contrast, become straight in both
// languages.
TEST(PocketTtsTextPreparationTest, GuillemetsAndNarrowSpacesChangeForFrenchOnly) {
    EXPECT_EQ(cleanText("\u00ABoui\u00BB", french), "\"oui\"");
    EXPECT_EQ(cleanText("\u00ABoui\u00BB", english), "\u00ABoui\u00BB");
    EXPECT_EQ(cleanText("a\u00A0\u00A0b\u202Fc", french), "a b c");
    // Every language folds runs of white space, and the no-break spaces are white space too.
    EXPECT_EQ(cleanText("a\u00A0\u00A0b\u202Fc", english), "a b c");
    EXPECT_EQ(cleanText("\u2018a\u2019 \u201Cb\u201D", french), "'a' \"b\"");
}

// Abbreviations depend on the language: "Mme." ends a sentence in English but not in French.
// Single initials and the point in "3.50" never do.
TEST(PocketTtsTextPreparationTest, SentencesEndAtPeriodsThatAreNoAbbreviationInitialOrDecimalPoint) {
    EXPECT_EQ(splitSentences("Dr. Smith arrived. He sat.", english),
              (Strings{"Dr. Smith arrived.", "He sat."}));
    EXPECT_EQ(splitSentences("It costs 3.50 now.", english), (Strings{"It costs 3.50 now."}));
    EXPECT_EQ(splitSentences("J. K. Smith wrote.", english), (Strings{"J. K. Smith wrote."}));
    EXPECT_EQ(splitSentences("M. Dupont est l\u00E0. Il part.", french),
              (Strings{"M. Dupont est l\u00E0.", "Il part."}));
    EXPECT_EQ(splitSentences("Mme. Roux part. Il reste.", french), (Strings{"Mme. Roux part.", "Il reste."}));
    EXPECT_EQ(splitSentences("Mme. Roux part. Il reste.", english),
              (Strings{"Mme.", "Roux part.", "Il reste."}));
    // Each mark ends a sentence of its own, so an ellipsis leaves two lone periods. Chunking later
    // joins such pieces with spaces.
    EXPECT_EQ(splitSentences("Wait... what?", english), (Strings{"Wait.", ".", ".", "what?"}));
    EXPECT_EQ(splitSentences("Really?! Yes", english), (Strings{"Really?", "!", "Yes"}));
}

// A separator ends a clause even without a space after it, as in "a,b", unless it stands inside a
// number such as "1,000". The separator stays with the clause before it.
TEST(PocketTtsTextPreparationTest, ClausesEndAtSeparatorsButNotInsideNumbers) {
    EXPECT_EQ(splitAtClauseBoundaries("1,000 people came, mostly late; some early"),
              (Strings{"1,000 people came,", "mostly late;", "some early"}));
    EXPECT_EQ(splitAtClauseBoundaries("a,b: c"), (Strings{"a,", "b:", "c"}));
}

// The budget is measured on the normalized piece, with its capital and final period, and not on
// the raw words that are returned.
TEST(PocketTtsTextPreparationTest, WordSplitsKeepWordsWholeAndBalanceTheTail) {
    const SentencePieceTokenizer& tokenizer = characterTokenizer();
    // A single word is returned whole even when it exceeds the budget, here 1 token; cutting it
    // would change how it is spoken.
    EXPECT_EQ(splitAtWordBoundaries("unsplittable", tokenizer, 1, std::nullopt, english),
              (Strings{"unsplittable"}));
    // "Aaaa bbbb cccc dddd eeee." is 26 tokens; with "ffff" it would be 31.
    EXPECT_EQ(
        splitAtWordBoundaries("aaaa bbbb cccc dddd eeee ffff gggg", tokenizer, 30, std::nullopt, english),
        (Strings{"aaaa bbbb cccc dddd eeee", "ffff gggg"}));
    // A lone last word takes the word before it when both pieces still fit.
    EXPECT_EQ(splitAtWordBoundaries("aaaa bbbb cccc dddd eeee ffff", tokenizer, 30, std::nullopt, english),
              (Strings{"aaaa bbbb cccc dddd", "eeee ffff"}));
}

// The flag in each chunk says whether it continues a sentence. It decides how the chunk is
// normalized later, so pieces with different flags must stay apart.
TEST(PocketTtsTextPreparationTest, ChunksOfASplitSentenceContinueItAndNeverMergeWithOthers) {
    const SentencePieceTokenizer& tokenizer = characterTokenizer();
    // Empty input still gives one empty chunk, so a caller always has something to synthesize.
    EXPECT_EQ(chunkTextWithMetadata("", tokenizer, 30, std::nullopt, std::nullopt, english),
              (std::vector<TextChunk>{{"", false}}));
    EXPECT_EQ(chunkTextWithMetadata("  a  short text ", tokenizer, 30, std::nullopt, std::nullopt, english),
              (std::vector<TextChunk>{{"a short text", false}}));

    // The continuation and the next sentence would fit together, but one continues a sentence and the
    // other begins one.
    EXPECT_EQ(chunkTextWithMetadata("aaaa bbbb cccc dddd eeee ffff gggg hhhh. Ok then.", tokenizer, 30,
                                    std::nullopt, std::nullopt, english),
              (std::vector<TextChunk>{
                  {"aaaa bbbb cccc dddd eeee", false}, {"ffff gggg hhhh.", true}, {"Ok then.", false}}));

    // Sentences of one kind merge while the joined text stays within the preferred budget.
    EXPECT_EQ(chunkTextWithMetadata("Wait... what?", tokenizer, 30, 10, std::nullopt, english),
              (std::vector<TextChunk>{{"Wait. . .", false}, {"what?", false}}));

    // Near the end of the cache every word is its own piece; continuations merge where the cache
    // still takes them, and no word is dropped.
    EXPECT_EQ(chunkTextWithMetadata("a b c d e f", tokenizer, 100, std::nullopt, 470, english),
              (std::vector<TextChunk>{{"a", false}, {"b c", true}, {"d e", true}, {"f", true}}));
}

// The result is the smaller of the requested limit and 512 - position - 1. At position 510 that
// leaves 1 token, the least that is accepted; at 511 it leaves none and the call fails.
TEST(PocketTtsTextPreparationTest, TheChunkBudgetLeavesRoomAfterTheVoice) {
    EXPECT_EQ(effectiveMaxTokensPerChunk(512, 0), 511);
    EXPECT_EQ(effectiveMaxTokensPerChunk(50, 0), 50);
    EXPECT_EQ(effectiveMaxTokensPerChunk(512, 510), 1);
    EXPECT_EQ(processingFailure([] { effectiveMaxTokensPerChunk(512, 511); }),
              "PocketTTS voice conditioning uses 511 of 512 cache positions, leaving too little room for "
              "generation");
    // 2^40 has only zeros in its low 32 bits. Narrowed to a 32-bit integer it would pass as
    // position 0, so the full value must appear in the message.
    EXPECT_EQ(
        processingFailure([] { effectiveMaxTokensPerChunk(512, std::int64_t{1} << 40); }),
        "PocketTTS voice conditioning uses 1099511627776 of 512 cache positions, leaving too little room for "
        "generation");
    EXPECT_EQ(processingFailure([] { effectiveMaxTokensPerChunk(0, 0); }),
              "PocketTTS maxTokensPerChunk must be greater than zero");
    EXPECT_EQ(processingFailure([] { effectiveMaxTokensPerChunk(10, -1); }),
              "PocketTTS voice cache position cannot be negative");

    // A cloned voice takes one position more than its prompt length, but an empty voice takes
    // none.
    PocketTtsVoiceData cloned;
    cloned.promptLength = 125;
    EXPECT_EQ(voiceCachePosition(cloned), 126);
    EXPECT_EQ(voiceCachePosition(PocketTtsVoiceData{}), 0);
    PocketTtsVoiceData shipped;
    // The furthest layer decides, here 17, and the snapshot's own value of 9 is used only once
    // there are no layers.
    shipped.cacheSnapshot = PocketTtsVoiceCacheSnapshot{{{{}, 3}, {{}, 17}, {{}, 5}}, 9};
    EXPECT_EQ(voiceCachePosition(shipped), 17);
    shipped.cacheSnapshot->layers.clear();
    EXPECT_EQ(voiceCachePosition(shipped), 9);
}

// The frame budget is (words + 2) × 12.5, rounded down: one word gives 37.5, so 37, and two give
// 50.
TEST(PocketTtsTextPreparationTest, FrameEstimatesCountWordsTheirOwnWay) {
    EXPECT_EQ(estimateRequiredCacheFrames(""), 25);
    EXPECT_EQ(estimateRequiredCacheFrames("one"), 32);
    EXPECT_EQ(estimateRequiredCacheFrames("one two"), 38);
    EXPECT_EQ(estimateMaxFrames(""), 25);
    EXPECT_EQ(estimateMaxFrames("one"), 37);
    EXPECT_EQ(estimateMaxFrames("one two"), 50);
    // The cache estimate splits at any white space, the frame budget at spaces alone.
    EXPECT_EQ(estimateRequiredCacheFrames("one\ttwo"), 38);
    EXPECT_EQ(estimateMaxFrames("one\ttwo"), 37);
}

// Every value of row r is r + 0.5, so a single number shows which row an embedding was copied
// from.
PocketTtsConstantsBundle constantsWithRows(std::size_t rows) {
    std::vector<float> table(rows * 1024);
    for (std::size_t index = 0; index < table.size(); ++index) {
        table[index] = static_cast<float>(index / 1024) + 0.5F;
    }
    return {std::vector<float>(32, 1.0F), std::move(table), characterTokenizer(), std::nullopt};
}

// Three rows allow the ids 0 to 2. Id -3 falls back to row 0 (0.5) and id 7 to row 2 (2.5), each
// with one warning.
TEST(PocketTtsTextPreparationTest, EmbeddingsClampIdsOutsideTheTableWithAWarning) {
    const PocketTtsConstantsBundle constants = constantsWithRows(3);
    // Has to exist before the call, or the warnings would not be recorded.
    platform::LogCapture capture;
    const std::vector<std::vector<float>> rows = embedTokens({1, -3, 7}, constants);
    ASSERT_EQ(rows.size(), 3U);
    EXPECT_EQ(rows[0], std::vector<float>(1024, 1.5F));
    EXPECT_EQ(rows[1], std::vector<float>(1024, 0.5F));
    EXPECT_EQ(rows[2], std::vector<float>(1024, 2.5F));
    const Strings messages = capture.messages();
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Token ID -3 out of range [0, 3), clamping"), 1);
    EXPECT_EQ(std::count(messages.begin(), messages.end(), "Token ID 7 out of range [0, 3), clamping"), 1);
    // With no ids no row is needed, so even an empty table is accepted.
    EXPECT_TRUE(embedTokens({}, constantsWithRows(0)).empty());

    PocketTtsConstantsBundle partial = constantsWithRows(0);
    // One value short of a row leaves nothing to clamp to, so this is an error and not a warning.
    partial.textEmbedTable.assign(1023, 0.0F);
    EXPECT_EQ(processingFailure([&] { embedTokens({0}, partial); }),
              "PocketTTS text_embed_table holds 1023 values, fewer than one row of 1024");
}

TEST(PocketTtsTextPreparationTest, InputArraysTakeTheFirst32ValuesAndRefuseShorterLists) {
    // Eight values more than needed; each equals its index, so a wrong offset would show up at
    // once.
    std::vector<float> latent(40);
    for (std::size_t index = 0; index < latent.size(); ++index) {
        latent[index] = static_cast<float>(index);
    }
    const auto sequence = createSequenceFromLatent(latent);
    EXPECT_EQ(sequence->shape(), (std::vector<std::size_t>{1, 1, 32}));
    EXPECT_EQ(std::vector<float>(sequence->data<float>(), sequence->data<float>() + 32),
              std::vector<float>(latent.begin(), latent.begin() + 32));

    const auto bos = createBosEmbedding(latent);
    EXPECT_EQ(bos->shape(), (std::vector<std::size_t>{32}));
    EXPECT_EQ(bos->data<float>()[31], 31.0F);

    const auto nan = createNaNSequence();
    EXPECT_EQ(nan->shape(), (std::vector<std::size_t>{1, 1, 32}));
    for (std::size_t index = 0; index < 32; ++index) {
        // Compared as bits because a NaN is unequal to itself, and to pin the exact pattern and
        // not just any NaN.
        EXPECT_EQ(std::bit_cast<std::uint32_t>(nan->data<float>()[index]), 0x7FC00000U);
    }

    EXPECT_EQ(processingFailure([] { createSequenceFromLatent(std::vector<float>(31)); }),
              "PocketTTS latent holds 31 values, fewer than 32");
    EXPECT_EQ(processingFailure([] { createBosEmbedding({}); }),
              "PocketTTS BOS embedding holds 0 values, fewer than 32");
}

// Tests elsewhere compare complete messages, so changing a prefix here breaks them as well.
TEST(PocketTtsTextPreparationTest, ErrorsDescribeTheirCase) {
    EXPECT_EQ(PocketTTSError::downloadFailedError("x").description(), "Download failed: x");
    EXPECT_EQ(PocketTTSError::corruptedModelError("x").description(), "Model x is corrupted");
    EXPECT_EQ(PocketTTSError::modelNotFoundError("x").description(), "Model x not found");
    EXPECT_EQ(PocketTTSError::processingFailedError("x").description(), "Processing failed: x");
    EXPECT_EQ(PocketTTSError::modelNotFoundError("x").errorCase(), PocketTTSError::modelNotFound);
}

} // namespace
} // namespace sonqua
