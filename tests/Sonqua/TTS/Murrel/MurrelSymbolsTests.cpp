/*
 * Pins the mapping from phoneme text to symbol ids, the blanks put between ids, the properties of
 * the two model variants and the wording of the errors. These are plain value checks without
 * models or files; the ids and sizes must agree with what the models take as input.
 */
#include "Sonqua/TTS/Murrel/MurrelSymbols.h"

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/MurrelConstants.h"
#include "Sonqua/Shared/MurrelVariant.h"
#include "Sonqua/TTS/Murrel/MurrelError.h"

namespace sonqua {
namespace {

// Text is encoded scalar by scalar, with no normalization: "n" and the combining line below it
// give two ids, 56 and 175. Scalars outside the table, such as those of "#12", are dropped without
// an error, so the result may be empty.
TEST(MurrelSymbolsTest, ScalarsEncodeByTheirLastPlaceInTheTable) {
    struct Case {
        std::string phonemes;
        std::vector<std::int32_t> ids;
    };
    const std::vector<Case> cases{
        {"həˈloʊ", {50, 83, 156, 54, 57, 135}},
        // The apostrophe stands twice: its later id wins; the combining line is a scalar of its own.
        {"'", {176}},
        {"\u0329", {175}},
        {"n\u0329", {56, 175}},
        {" ", {16}},
        {"Aa", {17, 43}},
        {"#12", {}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(MurrelSymbols::sequence(item.phonemes), item.ids) << item.phonemes;
    }
    // The count includes the second apostrophe, so there are fewer distinct symbols than table
    // places.
    EXPECT_EQ(MurrelSymbols::symbols().size(), 178U);
    // Zeros go before, between and after the ids, so n ids become 2n + 1: none gives a single 0,
    // and two give five.
    EXPECT_EQ(MurrelSymbols::intersperse(std::vector<std::int32_t>{}), (std::vector<std::int32_t>{0}));
    EXPECT_EQ(MurrelSymbols::intersperse(std::vector<std::int32_t>{5, 6}),
              (std::vector<std::int32_t>{0, 5, 0, 6, 0}));
}

TEST(MurrelVariantTest, RawValuesAreExactAndNameTheirRepositories) {
    EXPECT_EQ(MurrelVariant::fromRawValue("nano"), MurrelVariant(MurrelVariant::nano));
    // Matching is case-sensitive, and an unknown name gives an empty optional instead of a default
    // variant.
    EXPECT_FALSE(MurrelVariant::fromRawValue("Micro"));
    EXPECT_EQ(MurrelVariant(MurrelVariant::micro).repo().folderName(), "murrel-v2-coreml/micro");
    // The channel count differs by variant, so latents of one cannot be fed to the other's models.
    EXPECT_EQ(MurrelConstants::interChannels(MurrelVariant::micro), 192);
    EXPECT_EQ(MurrelConstants::interChannels(MurrelVariant::nano), 128);
    EXPECT_EQ(MurrelVariant::allCases().size(), 2U);
}

// Descriptions are compared in full because other tests match on them. durationOverflow takes the
// predicted frame count first and the largest bucket second.
TEST(MurrelErrorTest, EachCaseDescribesItself) {
    const std::vector<std::pair<MurrelError, std::string>> cases{
        {MurrelError::downloadFailed("offline"), "Murrel model download failed: offline"},
        {MurrelError::modelFileNotFound("encoder.mlmodelc"), "Murrel model file not found: encoder.mlmodelc"},
        {MurrelError::corruptedModel("encoder.mlmodelc", "bad"),
         "Murrel model encoder.mlmodelc failed to load: bad"},
        {MurrelError::phonemizationFailed("x"), "Murrel phonemization failed: x"},
        {MurrelError::inputProcessingFailed("y"), "Murrel input processing failed: y"},
        {MurrelError::durationOverflow(2049, 2048),
         "Predicted duration 2049 frames exceeds the largest bucket (2048); shorten the input chunk."},
        {MurrelError::predictionFailed("z"), "Murrel CoreML prediction failed: z"},
        {MurrelError::notInitialized(), "Murrel backend is not initialized; call initialize() first."},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.description(), description);
    }
}

} // namespace
} // namespace sonqua
