/*
 * Checks how PocketTTS settings pass between raw strings or integers and typed values, and how
 * unset compute units are filled in. Languages and placements are looked up by raw value, and a
 * placement then supplies the units for roles the caller left open. The tests share no state and
 * need no files or models.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTtsComputeUnits.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLanguage.h"

namespace sonqua {
namespace {

using platform::ComputeUnits;

TEST(PocketTtsConfigurationTest, LanguagesAreFoundByTheirExactRawValues) {
    EXPECT_FALSE(PocketTtsLanguage::fromRawValue("french"));
    EXPECT_FALSE(PocketTtsLanguage::fromRawValue("French_24l"));
    EXPECT_EQ(PocketTtsLanguage::fromRawValue("french_24l"), PocketTtsLanguage::french24L);

    // The raw values are collected in the order of allCases and compared as a whole list, so
    // adding, dropping or moving a language fails here.
    std::vector<std::string> rawValues;
    for (PocketTtsLanguage language : PocketTtsLanguage::allCases()) {
        rawValues.emplace_back(language.rawValue());
        EXPECT_EQ(PocketTtsLanguage::fromRawValue(language.rawValue()), language);
        // The suffix alone predicts the depth: "german_24l" must report 24 layers and "german" 6.
        // French has just the 24-layer form, which is why "french" finds nothing.
        const bool large = language.rawValue().ends_with("_24l");
        EXPECT_EQ(language.transformerLayers(), large ? 24 : 6) << language.rawValue();
    }
    EXPECT_EQ(rawValues, (std::vector<std::string>{"english", "french_24l", "german", "german_24l", "italian",
                                                   "italian_24l", "portuguese", "portuguese_24l", "spanish",
                                                   "spanish_24l"}));
    EXPECT_EQ(PocketTtsLanguage(PocketTtsLanguage::french24L).repoSubdirectory(), "v2.1/french_24l");
}

TEST(PocketTtsConfigurationTest, PlacementsAreFoundByTheirRawValues) {
    EXPECT_FALSE(PocketTtsModelPlacement::fromRawValue("aneState"));
    EXPECT_EQ(PocketTtsModelPlacement::fromRawValue("ane-state"), PocketTtsModelPlacement::aneState);
    EXPECT_EQ(PocketTtsModelPlacement::fromRawValue("gpu"), PocketTtsModelPlacement::gpu);
    EXPECT_EQ(PocketTtsModelPlacement::fromRawValue("ane"), PocketTtsModelPlacement::ane);
    EXPECT_EQ(PocketTtsModelPlacement(PocketTtsModelPlacement::aneState).rawValue(), "ane-state");
}

TEST(PocketTtsConfigurationTest, UnsetRolesResolveToThePlacementsDefaults) {
    const PocketTtsComputeUnits units = PocketTtsComputeUnits::defaultUnits();
    using Resolved = PocketTtsComputeUnits::Resolved;
    EXPECT_EQ(units.resolved(PocketTtsModelPlacement::ane),
              (Resolved{ComputeUnits::all, ComputeUnits::cpuAndNeuralEngine, ComputeUnits::all,
                        ComputeUnits::cpuOnly}));
    // These two placements share their defaults; ane differs from them in the second value,
    // flowLM.
    for (PocketTtsModelPlacement placement :
         {PocketTtsModelPlacement::gpu, PocketTtsModelPlacement::aneState}) {
        EXPECT_EQ(units.resolved(placement),
                  (Resolved{ComputeUnits::all, ComputeUnits::all, ComputeUnits::all, ComputeUnits::cpuOnly}));
    }

    // A role that is set wins over the placement, and the others keep its defaults: under ane,
    // flowLM gives cpuOnly instead of cpuAndNeuralEngine, while the first and third values stay
    // all.
    PocketTtsComputeUnits chosen;
    chosen.flowLM = ComputeUnits::cpuOnly;
    chosen.mimiDecoder = ComputeUnits::cpuAndGPU;
    EXPECT_EQ(
        chosen.resolved(PocketTtsModelPlacement::ane),
        (Resolved{ComputeUnits::all, ComputeUnits::cpuOnly, ComputeUnits::all, ComputeUnits::cpuAndGPU}));
}

TEST(PocketTtsConfigurationTest, PresetsCompareTheirStoredFields) {
    const PocketTtsComputeUnits avoid = PocketTtsComputeUnits::avoidNeuralEngine();
    EXPECT_EQ(avoid.mimiDecoder, ComputeUnits::cpuOnly);
    for (const auto& role : {avoid.conditioner, avoid.flowLM, avoid.flowDecoder, avoid.mimiEncoder}) {
        EXPECT_EQ(role, ComputeUnits::cpuAndGPU);
    }

    const PocketTtsComputeUnits all = PocketTtsComputeUnits::uniform(ComputeUnits::all);
    // Equality looks at what is stored, not at what it resolves to: both presets give the
    // conditioner all under gpu, yet they are unequal.
    EXPECT_NE(all, PocketTtsComputeUnits::defaultUnits());
    EXPECT_EQ(all.resolved(PocketTtsModelPlacement::gpu).conditioner,
              PocketTtsComputeUnits::defaultUnits().resolved(PocketTtsModelPlacement::gpu).conditioner);
    EXPECT_EQ(all.mimiEncoder, ComputeUnits::all);
}

TEST(PocketTtsConfigurationTest, LabelsNameTheComputeUnitsOrTheUnknownRawValue) {
    EXPECT_EQ(pocketTtsLabel(0), "cpuOnly");
    EXPECT_EQ(pocketTtsLabel(1), "cpuAndGPU");
    EXPECT_EQ(pocketTtsLabel(2), "all");
    EXPECT_EQ(pocketTtsLabel(3), "cpuAndNeuralEngine");
    // A code outside 0 to 3, negative ones included, gives a text with its number rather than an
    // error.
    EXPECT_EQ(pocketTtsLabel(7), "unknown(7)");
    EXPECT_EQ(pocketTtsLabel(-1), "unknown(-1)");
}

} // namespace
} // namespace sonqua
