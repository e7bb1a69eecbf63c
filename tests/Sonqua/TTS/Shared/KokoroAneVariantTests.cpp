/*
 * The fixed facts about each voice variant and the exact text of each error are pinned here. The
 * variant tests go through a table that ties a variant to its repository, default voice, folder
 * layout and voice count, then spot-check two voice lists by position. The error tests build
 * errors through the factory functions and compare what() in full, so a change of wording or
 * punctuation fails. A last test checks that a wrapped exception can be recovered with its type.
 */
#include "Sonqua/Shared/Speech/KokoroAneVariant.h"

#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {
namespace {

TEST(KokoroAneVariantTests, RawValuesAreExact) {
    EXPECT_EQ(KokoroAneVariant::fromRawValue("english"), KokoroAneVariant::english);
    // Matching ignores neither case nor surrounding spaces; an unmatched string gives nullopt
    // instead of a default variant.
    EXPECT_EQ(KokoroAneVariant::fromRawValue("English"), std::nullopt);
    EXPECT_EQ(KokoroAneVariant::fromRawValue(" english"), std::nullopt);
    // A fatal check, so a wrong case count stops the test before the loop. The loop then proves
    // that rawValue and fromRawValue undo each other.
    ASSERT_EQ(KokoroAneVariant::allCases().size(), 5u);
    for (const KokoroAneVariant variant : KokoroAneVariant::allCases()) {
        EXPECT_EQ(KokoroAneVariant::fromRawValue(variant.rawValue()), variant);
    }
}

TEST(KokoroAneVariantTests, EachVariantHasItsRepositoryDefaultVoiceAndVoices) {
    // One row of expected values. The string_view may point at literals because those live as long
    // as the program.
    struct Row {
        KokoroAneVariant variant;
        Repo repo;
        std::string_view defaultVoice;
        bool voicesSubdir;
        std::size_t voiceCount;
    };
    // English, Spanish and French share one repository and use no voices subfolder, while Mandarin
    // and Japanese each have their own repository and do use one. A new variant needs a row here
    // as well as a new count in the test above.
    const std::vector<Row> rows{
        {KokoroAneVariant::english, Repo::kokoroAne, "af_heart", false, 54},
        {KokoroAneVariant::mandarin, Repo::kokoroAneZh, "zf_001", true, 103},
        {KokoroAneVariant::japanese, Repo::kokoroAneJa, "jf_alpha", true, 5},
        {KokoroAneVariant::spanish, Repo::kokoroAne, "ef_dora", false, 3},
        {KokoroAneVariant::french, Repo::kokoroAne, "ff_siwis", false, 1},
    };
    for (const Row& row : rows) {
        // Adds the variant's name to any failure inside the loop, since the checks themselves look
        // alike for all rows.
        SCOPED_TRACE(row.variant.rawValue());
        EXPECT_EQ(row.variant.repo(), row.repo);
        EXPECT_EQ(row.variant.defaultVoice(), row.defaultVoice);
        EXPECT_EQ(row.variant.useVoicesSubdir(), row.voicesSubdir);
        const std::vector<std::string>& voices = row.variant.knownVoices();
        EXPECT_EQ(voices.size(), row.voiceCount);
        // A set drops duplicates, so equal sizes mean that no voice is listed twice.
        EXPECT_EQ(std::set<std::string>(voices.begin(), voices.end()).size(), voices.size());
        EXPECT_NE(std::find(voices.begin(), voices.end(), row.defaultVoice), voices.end());
    }
    EXPECT_EQ(KokoroAneVariant(KokoroAneVariant::spanish).knownVoices(),
              (std::vector<std::string>{"ef_dora", "em_alex", "em_santa"}));
    const std::vector<std::string>& mandarin = KokoroAneVariant(KokoroAneVariant::mandarin).knownVoices();
    // Order is part of the contract here. Indices 3 to 57 are 55 slots while the names run from
    // 001 to 099, so the numbering has gaps and an index cannot be worked out from a name. The
    // default voice is also not the first entry.
    EXPECT_EQ(mandarin[3], "zf_001");
    EXPECT_EQ(mandarin[57], "zf_099");
    EXPECT_EQ(mandarin[58], "zm_009");
    EXPECT_EQ(mandarin.back(), "zm_100");
}

TEST(KokoroAneErrorTests, DescriptionsCarryTheirValues) {
    const KokoroAneVariant french = KokoroAneVariant::french;
    EXPECT_STREQ(KokoroAneError::voiceNotFound("x", french, {"ff_siwis"}).what(),
                 "KokoroAne voice 'x' is not available for the french variant. Available: ff_siwis");
    // With no voices to list, the message still ends in "Available: " with its trailing space.
    EXPECT_STREQ(KokoroAneError::voiceNotFound("x", french, {}).what(),
                 "KokoroAne voice 'x' is not available for the french variant. Available: ");
    EXPECT_STREQ(KokoroAneError::voiceNotFound("x", french, {"a", "b"}).what(),
                 "KokoroAne voice 'x' is not available for the french variant. Available: a, b");
    // The caller passes only the actual length; the maximum of 510 comes from the error itself.
    EXPECT_STREQ(KokoroAneError::phonemeSequenceTooLong(600).what(),
                 "KokoroAne phoneme sequence has 600 characters (max 510).");
    EXPECT_STREQ(KokoroAneError::acousticFramesExceedCap(2400, 2000).what(),
                 "KokoroAne PostAlbert produced T_a=2400 frames > MAX_FRAMES=2000. Chunk the input.");
    // A second cap shows that the number printed is the argument and not a fixed 2000.
    EXPECT_STREQ(KokoroAneError::acousticFramesExceedCap(2400, 1500).what(),
                 "KokoroAne PostAlbert produced T_a=2400 frames > MAX_FRAMES=1500. Chunk the input.");
    EXPECT_STREQ(KokoroAneError::vocabMissing("/models/vocab.json").what(),
                 "KokoroAne vocab.json not found at /models/vocab.json.");
    EXPECT_STREQ(KokoroAneError::vocabParseFailed("/m/vocab.json", "bad").what(),
                 "KokoroAne vocab.json at /m/vocab.json is malformed: bad");
    EXPECT_STREQ(KokoroAneError::modelNotLoaded("albert").what(),
                 "KokoroAne model 'albert' not loaded. Call initialize() first.");
    // Both shapes arrive as ready-made text and are printed as given.
    EXPECT_STREQ(KokoroAneError::unexpectedOutputShape("tail", "[1, 2]", "[3]").what(),
                 "KokoroAne stage 'tail' returned unexpected shape (expected [1, 2], got [3]).");
    EXPECT_STREQ(
        KokoroAneError::nonFiniteModelOutput("noise", "x").what(),
        "KokoroAne stage 'noise' returned non-finite values in 'x'. The CoreML runtime mis-executed the "
        "model on this OS (seen on iOS 27 betas, a known runtime fault).");
    EXPECT_STREQ(KokoroAneError::inputProcessingFailed("m").what(), "KokoroAne input processing failed: m");
    EXPECT_STREQ(KokoroAneError::audioConversionFailed("m").what(), "KokoroAne audio conversion failed: m");
    EXPECT_STREQ(KokoroAneError::downloadFailed("m").what(), "KokoroAne download failed: m");
    EXPECT_STREQ(KokoroAneError::invalidVoicePack("m").what(), "KokoroAne voice pack is invalid: m");
    EXPECT_STREQ(KokoroAneError::voicePackMissing("/v/af.bin").what(),
                 "KokoroAne voice pack not found at /v/af.bin.");
}

TEST(KokoroAneErrorTests, APredictionFailureKeepsTheUnderlyingError) {
    // The cause travels as an exception_ptr, which keeps its dynamic type, and its text is
    // appended to the stage name in what().
    const KokoroAneError error =
        KokoroAneError::predictionFailed("albert", std::make_exception_ptr(platform::Error("out of memory")));
    EXPECT_STREQ(error.what(), "KokoroAne stage 'albert' failed: out of memory");
    EXPECT_EQ(error.errorCase(), KokoroAneError::Case::predictionFailed);
    // message() holds just the stage name, not the composed sentence that what() returns.
    EXPECT_EQ(error.message(), "albert");
    EXPECT_EQ(error.underlyingDescription(), "out of memory");
    // rethrow_exception never returns normally, so no failure line is needed after it. An error of
    // another type would escape this handler and fail the test.
    try {
        std::rethrow_exception(error.underlyingError());
    } catch (const platform::Error& underlying) {
        EXPECT_STREQ(underlying.what(), "out of memory");
    }
}

} // namespace
} // namespace sonqua
