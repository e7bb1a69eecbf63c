/*
 * Pins down the table of streaming model variants: their raw names and order, the settings each
 * family exposes, and the managers they create. The tests loop over allCases(), so a new variant
 * is checked against the family rules as soon as it is listed there. Managers are created but not
 * loaded, so the names seen here are the ones they show before any model is read.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Eou/StreamingEouAsrManager.h"
#include "Sonqua/ASR/Streaming/Nemotron/NemotronChunkSize.h"
#include "Sonqua/ASR/Streaming/StreamingModelVariant.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedAsrManager.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"

namespace {

using sonqua::StreamingModelVariant;
using Family = StreamingModelVariant::EngineFamily;

TEST(StreamingModelVariantTest, RawValuesRoundTripInDeclarationOrder) {
    // Order counts, since the list is compared as a whole with allCases(). Adding, moving or
    // renaming a variant means changing this list too.
    const std::vector<std::string> expected{"parakeet-eou-160ms",
                                            "parakeet-eou-320ms",
                                            "parakeet-eou-1280ms",
                                            "nemotron-2240ms",
                                            "nemotron-1120ms",
                                            "nemotron-560ms",
                                            "parakeet-unified-2080ms",
                                            "parakeet-unified-1120ms",
                                            "parakeet-unified-320ms",
                                            "parakeet-unified-640ms",
                                            "parakeet-unified-offline-15s"};
    std::vector<std::string> listed;
    for (const auto variant : StreamingModelVariant::allCases()) {
        listed.emplace_back(variant.rawValue());
        EXPECT_EQ(StreamingModelVariant::fromRawValue(variant.rawValue()), variant);
    }
    EXPECT_EQ(listed, expected);
    // Variant names and family names are separate sets: "parakeet-eou" is a family and no variant,
    // and the last check shows the reverse for "parakeet-eou-160ms".
    EXPECT_FALSE(StreamingModelVariant::fromRawValue("parakeet-eou"));
    EXPECT_EQ(StreamingModelVariant::engineFamilyFromRawValue("parakeet-eou"), Family::parakeetEou);
    EXPECT_FALSE(StreamingModelVariant::engineFamilyFromRawValue("parakeet-eou-160ms"));
}

TEST(StreamingModelVariantTest, EachFamilyAnswersOnlyItsOwnSettings) {
    for (const auto variant : StreamingModelVariant::allCases()) {
        const auto family = variant.engineFamily();
        // The optionals tell the families apart: a variant has a value for its own family's
        // setting and none for the others.
        EXPECT_EQ(variant.eouChunkSize().has_value(), family == Family::parakeetEou) << variant.rawValue();
        EXPECT_EQ(variant.nemotronChunkSize().has_value(), family == Family::nemotron) << variant.rawValue();
        // The offline variant is the exception. It belongs to the unified family but has no
        // streaming configuration, so callers cannot take the family alone as proof that one
        // exists.
        EXPECT_EQ(variant.unifiedConfig().has_value(),
                  family == Family::parakeetUnified &&
                      variant != StreamingModelVariant::Case::parakeetUnifiedOffline15s)
            << variant.rawValue();
    }
    // Chunk and look-ahead add up to 7 + 1 = 8 frames, which at 80 ms a frame is the 640 ms in the
    // variant's name.
    const auto lookAhead =
        StreamingModelVariant(StreamingModelVariant::Case::parakeetUnified640ms).unifiedConfig();
    ASSERT_TRUE(lookAhead);
    EXPECT_EQ(lookAhead->leftFrames, 70);
    EXPECT_EQ(lookAhead->chunkFrames, 7);
    EXPECT_EQ(lookAhead->rightFrames, 1);
    EXPECT_EQ(StreamingModelVariant(StreamingModelVariant::Case::nemotron560ms).repo(),
              sonqua::Repo::nemotronStreaming560);
}

TEST(StreamingModelVariantTest, CreatesAnUnloadedManagerWithTheRuntimeDefaults) {
    const StreamingModelVariant eou(StreamingModelVariant::Case::parakeetEou320ms);
    EXPECT_EQ(eou.displayName(), "Parakeet EOU 120M (320ms)");
    const auto manager = eou.createManager();
    // The manager names its window, which for this set is 630 ms.
    EXPECT_EQ(manager->displayName(), "Parakeet EOU 120M (630ms)");
    // The cast only looks at the object; the manager pointer keeps ownership and must outlive this
    // one.
    const auto* eouManager = dynamic_cast<sonqua::StreamingEouAsrManager*>(manager.get());
    ASSERT_NE(eouManager, nullptr);
    EXPECT_EQ(eouManager->configuration().computeUnits, platform::ComputeUnits::all);

    // A Nemotron manager names the chunk of the metadata it loads, the default record's until then.
    for (const auto variant : StreamingModelVariant::allCases()) {
        const auto created = variant.createManager();
        ASSERT_NE(created, nullptr);
        // The end-of-utterance family is left out of the name checks, because its managers show
        // the window length and not the variant's name, as seen above.
        if (variant.engineFamily() == Family::parakeetUnified) {
            EXPECT_EQ(created->displayName(), variant.displayName());
        } else if (variant.engineFamily() == Family::nemotron) {
            // The same name is expected for the 1120 ms and 560 ms variants, so before loading it
            // does not tell which variant a manager came from.
            EXPECT_EQ(created->displayName(), "Nemotron 0.6B (2240ms)");
        }
    }
    // The offline variant has no streaming settings, yet it still yields a manager through the
    // same call.
    const auto offline =
        StreamingModelVariant(StreamingModelVariant::Case::parakeetUnifiedOffline15s).createManager();
    EXPECT_NE(dynamic_cast<sonqua::UnifiedAsrManager*>(offline.get()), nullptr);
}

} // namespace
