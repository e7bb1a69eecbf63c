/*
 * Drives the SenseVoice download path against a local hub: fetch into a temporary data folder,
 * damage the cached encoder, show that a plain load fails, then let the download path repair the
 * cache. The fixture redirects the data folder and publishes the model set before the test body
 * runs, which the folder lookup and the downloads depend on.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "Sonqua/ASR/SenseVoice/SenseVoiceManager.h"
#include "Sonqua/ASR/SenseVoice/SenseVoiceModels.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedSenseVoiceModels.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;

// The loopback hub publishes a scripted SenseVoice set; the data folder is a temporary one.
class SenseVoiceHubTest : public tamsel::testing::HubTest {
protected:
    SenseVoiceHubTest() {
        environment_.set("XDG_DATA_HOME", dataHome_.path().string());
        hub_.addFolder("Ravensk/sensevoice-small-coreml", "", published_.folder());
    }

    tamsel::testing::TemporaryDirectory dataHome_;
    tamsel::testing::ScriptedSenseVoiceModels published_;
};

TEST_F(SenseVoiceHubTest, ADamagedEncoderIsPurgedDownloadedAgainAndLoads) {
    const fs::path folder = SenseVoiceModels::modelDirectory();
    EXPECT_EQ(folder, dataHome_.path() / "Sonqua" / "Models" / "sensevoice-small");
    SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision::fp16, {}, context());
    ASSERT_TRUE(SenseVoiceModels::modelsExist(folder, SenseVoiceEncoderPrecision::fp16));

    // Every file of the cached encoder bundle overwritten with bytes no bundle holds.
    for (const auto& entry : fs::recursive_directory_iterator(folder / "SenseVoiceSmall.mlmodelc")) {
        // Only contents change; names and folders stay, so the failure has to come from reading
        // the bundle, not from a missing file.
        if (entry.is_regular_file()) {
            tamsel::testing::writeFile(entry.path(), "damaged");
        }
    }
    EXPECT_ANY_THROW(SenseVoiceModels::load(folder, SenseVoiceEncoderPrecision::fp16));

    // The same call as the first download now has to replace the damaged bundle, so that the plain
    // load at the end works.
    SenseVoiceManager manager(
        SenseVoiceModels::downloadAndLoad(SenseVoiceEncoderPrecision::fp16, {}, context()), 0, 15);
    EXPECT_EQ(manager.transcribe(std::vector<float>(1600, 0.0f)), "");
    EXPECT_NO_THROW(SenseVoiceModels::load(folder, SenseVoiceEncoderPrecision::fp16));
}

} // namespace
} // namespace sonqua
