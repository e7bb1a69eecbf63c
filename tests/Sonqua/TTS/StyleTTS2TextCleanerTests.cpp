/*
 * Checks how text becomes token ids for the StyleTTS2 models, and how its error type words each
 * failure. The encoder walks the text one user-visible character at a time, looks each up in a
 * fixed symbol table and emits its position, with an optional leading 0 as the pad. The table
 * tests pin the positions themselves, since an id is nothing but a place in that table.
 */
#include "Sonqua/TTS/StyleTTS2TextCleaner.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/StyleTTS2Error.h"

namespace sonqua {
namespace {

TEST(StyleTTS2TextCleanerTest, EncodesCharactersByTheirPlaceInTheTable) {
    struct Case {
        std::string text;
        bool pad;
        std::vector<std::int32_t> ids;
    };
    // Ids follow the table's order: capitals start at 17 and small letters at 43, so "h" is 43 + 7
    // = 50 and "i" is 51. The pad is added even to empty text, and without it empty text gives no
    // ids.
    const std::vector<Case> cases{
        {"", true, {0}},
        {"", false, {}},
        {"hi!", true, {0, 50, 51, 5}},
        {"ðə kæt.", true, {0, 81, 83, 16, 53, 72, 62, 4}},
        {"həˈloʊ", true, {0, 50, 83, 156, 54, 57, 135}},
        // Characters outside the table are dropped without a trace.
        {"h@i", true, {0, 50, 51}},
        // A letter with a combining mark is one character, not in the table, dropped whole.
        {"n\u0329", true, {0}},
        // The apostrophe with the combining line is one member; alone it is the next.
        {"'\u0329", true, {0, 174}},
        {"'", false, {175}},
        {"\u1D7B", false, {176}},
        {"Aa", false, {17, 43}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(StyleTTS2TextCleaner::encode(item.text, item.pad), item.ids) << item.text;
    }
}

// The set would shrink below 177 if a symbol were listed twice, and the dictionary would then lose
// an id. Inserting a symbol anywhere but at the end shifts the ids after it, which the spot checks
// at 16, 69 and 173 catch.
TEST(StyleTTS2TextCleanerTest, TheTableHas177DistinctMembers) {
    const std::vector<std::string>& symbols = StyleTTS2TextCleaner::symbols();
    EXPECT_EQ(StyleTTS2TextCleaner::vocabularySize(), 177U);
    EXPECT_EQ(std::set<std::string>(symbols.begin(), symbols.end()).size(), 177U);
    EXPECT_EQ(StyleTTS2TextCleaner::dictionary().size(), 177U);
    EXPECT_EQ(StyleTTS2TextCleaner::dictionary().at("\u2198"), 173);
    EXPECT_EQ(symbols[16], " ");
    EXPECT_EQ(symbols[69], "\u0251");
}

// The bucket limit is an argument of textTooLong, but noBucketAvailable takes just the token count
// and supplies the 256 itself.
TEST(StyleTTS2ErrorTest, EachCaseDescribesItself) {
    const std::vector<std::pair<StyleTTS2Error, std::string>> cases{
        {StyleTTS2Error::modelFileNotFound("bert_fp16.mlmodelc"),
         "StyleTTS2 model file not found: bert_fp16.mlmodelc"},
        {StyleTTS2Error::corruptedModel("x.mlmodelc", "bad"),
         "StyleTTS2 model appears corrupted: x.mlmodelc (bad)"},
        {StyleTTS2Error::downloadFailed("offline"), "StyleTTS2 download failed: offline"},
        {StyleTTS2Error::unsupportedReferenceAudio("no"),
         "StyleTTS2 reference audio could not be loaded: no"},
        {StyleTTS2Error::textTooLong(300, 256), "Text produced 300 tokens; StyleTTS2 max bucket holds 256."},
        {StyleTTS2Error::noBucketAvailable(257),
         "No StyleTTS2 token-axis bucket fits 257 tokens (max bucket = 256)."},
        {StyleTTS2Error::phonemizationFailed("empty"), "StyleTTS2 phonemization failed: empty"},
        {StyleTTS2Error::inferenceFailed("bert", "boom"), "StyleTTS2 bert inference failed: boom"},
        {StyleTTS2Error::invalidTensorShape("bert.d_en", "[1, C, 64]", "[1, 768, 63]"),
         "StyleTTS2 bert.d_en tensor shape mismatch: expected [1, C, 64], got [1, 768, 63]"},
        {StyleTTS2Error::notInitialized(),
         "StyleTTS2 manager has not been initialized. Call initialize() first."},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.description(), description);
    }
}

} // namespace
} // namespace sonqua
