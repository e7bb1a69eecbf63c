/*
 * Checks the language table, the decoder prompts built from it and the prefix of each error text.
 * A language is found by its code and then supplies its own token and prompt, so the loops over
 * allCases cover lookup and prompt for every language.
 */
#include "Sonqua/ASR/Cohere/CohereAsrConfig.h"

#include <array>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Cohere/CohereAsrError.h"

namespace sonqua {
namespace {

using CohereLanguage = CohereAsrConfig::Language;

TEST(CohereAsrConfigTests, LanguagesParseTheirCodesExactly) {
    EXPECT_EQ(CohereLanguage::fromRawValue("el"), CohereLanguage::greek);
    EXPECT_EQ(CohereLanguage::fromRawValue("ko"), CohereLanguage::korean);
    // Case, full names, the empty string and a trailing space all miss: nothing is trimmed or
    // folded.
    for (const char* text : {"EN", "english", "", "en "}) {
        EXPECT_EQ(CohereLanguage::fromRawValue(text), std::nullopt) << text;
    }
    // Asserted first, because front and back need a list that is not empty.
    ASSERT_EQ(CohereLanguage::allCases().size(), 14u);
    EXPECT_EQ(CohereLanguage::allCases().front(), CohereLanguage::english);
    EXPECT_EQ(CohereLanguage::allCases().back(), CohereLanguage::korean);
    for (const CohereLanguage language : CohereLanguage::allCases()) {
        // The round trip would fail if two languages shared a code.
        EXPECT_EQ(CohereLanguage::fromRawValue(language.rawValue()), language) << language.englishName();
    }
}

TEST(CohereAsrConfigTests, PromptsDifferOnlyInTheirLanguageTokens) {
    EXPECT_EQ(CohereLanguage(CohereLanguage::english).promptSequence(),
              (std::array<int, 10>{13764, 7, 4, 16, 62, 62, 5, 9, 11, 13}));
    const auto greek = CohereLanguage(CohereLanguage::greek).promptSequence();
    // Position 4 holds the language token, 77 here and 62 in the English prompt above.
    EXPECT_EQ(greek[4], 77);
    for (const CohereLanguage language : CohereLanguage::allCases()) {
        const auto prompt = language.promptSequence();
        // Greek is the reference. Positions 4 and 5 carry the language token, and the other eight
        // must not vary.
        for (std::size_t i = 0; i < prompt.size(); ++i) {
            if (i == 4 || i == 5) {
                EXPECT_EQ(prompt[i], language.tokenId());
            } else {
                EXPECT_EQ(prompt[i], greek[i]) << language.englishName() << " at " << i;
            }
        }
    }
}

TEST(CohereAsrConfigTests, ErrorsDescribeThemselvesWithTheirPrefix) {
    EXPECT_STREQ(CohereAsrError::invalidInput("Audio too short to extract mel features").what(),
                 "Invalid input: Audio too short to extract mel features");
    EXPECT_STREQ(CohereAsrError::modelNotFound("x").what(), "Model not found: x");
    EXPECT_STREQ(CohereAsrError::encodingFailed("x").what(), "Encoding failed: x");
    EXPECT_STREQ(CohereAsrError::decodingFailed("x").what(), "Decoding failed: x");
    EXPECT_STREQ(CohereAsrError::generationFailed("x").what(), "Generation failed: x");
    EXPECT_EQ(CohereAsrConfig::chunkHopSeconds(), 30.0f);
}

} // namespace
} // namespace sonqua
