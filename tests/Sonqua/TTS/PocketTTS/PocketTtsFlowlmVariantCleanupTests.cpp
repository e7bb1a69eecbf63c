/*
 * Checks that the cleanup deletes the FlowLM bundle of the precision not in use, keeps the other
 * with its contents, and can be run again without harm.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTtsFlowlmVariantCleanup.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

TEST(PocketTtsFlowlmVariantCleanupTest, OnlyTheBundleOfThePrecisionInUseStays) {
    struct Case {
        PocketTtsPrecision keeping;
        const char* kept;
        const char* removed;
    };
    const Case cases[] = {
        {PocketTtsPrecision::int8, "flowlm_stepv2.mlmodelc", "flowlm_step.mlmodelc"},
        {PocketTtsPrecision::fp16, "flowlm_step.mlmodelc", "flowlm_stepv2.mlmodelc"},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.kept);
        // A new folder for each case, since the first case deletes the bundle that the second one
        // keeps.
        const tamsel::testing::TemporaryDirectory pack;
        for (const char* bundle : {item.kept, item.removed}) {
            // A compiled bundle is a folder with nested files, so the removal has to be recursive.
            std::filesystem::create_directories(pack.path() / bundle / "weights");
            // The temporary stream closes at the end of the statement, so the file is complete
            // before the cleanup runs.
            std::ofstream(pack.path() / bundle / "weights" / "weight.bin") << "weights";
        }
        PocketTtsFlowlmVariantCleanup::removeUnusedFlowlmVariant(pack.path(), item.keeping);
        EXPECT_TRUE(std::filesystem::exists(pack.path() / item.kept / "weights" / "weight.bin"));
        EXPECT_FALSE(std::filesystem::exists(pack.path() / item.removed));
        // Nothing left to remove is no failure.
        PocketTtsFlowlmVariantCleanup::removeUnusedFlowlmVariant(pack.path(), item.keeping);
        EXPECT_TRUE(std::filesystem::exists(pack.path() / item.kept));
    }
}

} // namespace
} // namespace sonqua
