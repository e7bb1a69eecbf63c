/*
 * Checks the default model configuration and the default models directory, including that asking
 * for a path creates nothing on disk.
 */
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"

#include <gtest/gtest.h>

#include "tests/Support/ScopedEnvironment.h"

namespace {

using platform::ComputeUnits;
namespace utils = sonqua::MLModelConfigurationUtils;

TEST(MLModelConfigurationUtilsTest, DefaultConfigurationAllowsLowPrecisionAccumulation) {
    for (auto units : {ComputeUnits::cpuOnly, ComputeUnits::cpuAndNeuralEngine}) {
        const auto configuration = utils::defaultConfiguration(units);
        EXPECT_EQ(configuration.computeUnits, units);
        EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
        EXPECT_FALSE(configuration.functionName);
    }
}

TEST(MLModelConfigurationUtilsTest, ModelsLiveUnderApplicationSupportAndAreNotCreated) {
    // Must exist before the first path is requested, so that the directory is resolved under its
    // dataHome() and not under the real home.
    tamsel::testing::IsolatedHome home;
    const auto root = utils::defaultModelsDirectory();
    EXPECT_EQ(root, home.dataHome() / "Sonqua" / "Models");
    for (sonqua::Repo repo : {sonqua::Repo::parakeetV3, sonqua::Repo::lseendAmi})
        EXPECT_EQ(utils::defaultModelsDirectory(repo), root / repo.folderName());
    // Checked last, so it covers the calls made for single repos as well.
    EXPECT_FALSE(std::filesystem::exists(root));
}

} // namespace
