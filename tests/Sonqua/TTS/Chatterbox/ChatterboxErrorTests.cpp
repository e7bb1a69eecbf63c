/*
 * Pins the wording of ChatterboxError descriptions, including the language list, the token counts
 * and the seconds worked out from a budget. Each error is built by a named factory and read back
 * through description(), so a change of wording has to be made here too.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"

#include <string>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// The size check must come first: with a tail longer than the text the unsigned subtraction would
// wrap, and compare would throw for a position past the end.
bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(ChatterboxErrorTest, UnsupportedLanguageListsTheCodesInOrder) {
    EXPECT_EQ(
        ChatterboxError::unsupportedLanguage("ja").description(),
        "Chatterbox language 'ja' is not supported by the grapheme frontend yet (needs language-specific "
        "text "
        "preprocessing). Supported: ar, da, de, el, en, es, fi, fr, hi, it, ms, nl, no, pl, pt, sv, sw, tr");
}

TEST(ChatterboxErrorTest, BudgetErrorsGiveTheirCountsAndSeconds) {
    const std::string text = ChatterboxError::textTooLong(260, 220).description();
    EXPECT_EQ(text,
              "Text tokenizes to 260 BPE tokens but the usable budget is 220 (the prefill window minus the "
              "voice's conditioning); split the text");
    // The seconds come from the budget, not from the generated count: 470 tokens give 18.8 s,
    // which is 25 tokens per second.
    const std::string generation = ChatterboxError::generationTooLong(510, 470).description();
    EXPECT_EQ(generation,
              "Generated 510 speech tokens but the usable budget is 470 \u2248 18.8 s of audio (the flow "
              "bucket minus the voice's prompt tokens); split the text or load "
              "ChatterboxNanoOutputCapacity.extended (Nano only)");
    // Small budgets show the rounding to one decimal: 1 token is 0.04 s and prints as 0.0, while 2
    // tokens are 0.08 s and print as 0.1.
    EXPECT_NE(ChatterboxError::generationTooLong(3, 0).description().find("\u2248 0.0 s of audio "),
              std::string::npos);
    EXPECT_NE(ChatterboxError::generationTooLong(3, 1).description().find("\u2248 0.0 s of audio "),
              std::string::npos);
    EXPECT_NE(ChatterboxError::generationTooLong(3, 2).description().find("\u2248 0.1 s of audio "),
              std::string::npos);
    EXPECT_TRUE(endsWith(generation, "(Nano only)"));
    // The budget also stays readable as a number, so callers need not parse the message.
    EXPECT_EQ(ChatterboxError::generationTooLong(510, 470).max(), 470);
}

TEST(ChatterboxErrorTest, MessageCasesCarryTheirPrefix) {
    EXPECT_EQ(ChatterboxError::downloadFailed("m").description(), "Chatterbox download failed: m");
    EXPECT_EQ(ChatterboxError::modelNotFound("m").description(), "Chatterbox model not found: m");
    EXPECT_EQ(ChatterboxError::malformedAsset("m").description(), "Chatterbox asset is malformed: m");
    EXPECT_EQ(ChatterboxError::processingFailed("m").description(), "Chatterbox synthesis failed: m");
}

} // namespace
} // namespace sonqua
