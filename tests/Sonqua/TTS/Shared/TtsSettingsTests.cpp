/*
 * Checks the small settings and support types of speech synthesis: the compute unit preset with
 * its several spellings, the error texts, and the cache folder. The preset tests are plain table
 * lookups without state. The folder tests touch the file system, so each sets up an isolated home
 * first and derives the expected path from it.
 */
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/Shared/TTSError.h"
#include "Sonqua/TTS/Shared/TtsComputeUnitPreset.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

TEST(TtsComputeUnitPresetTests, CommandLineFormsAreLowerCasedThenMatchedExactly) {
    // Several aliases lead to one preset. Nothing is trimmed and underscores are not accepted for
    // hyphens, so " cpu" and "ane_tail_gpu" find nothing.
    const std::vector<std::pair<std::string, std::optional<TtsComputeUnitPreset>>> cases{
        {"default", TtsComputeUnitPreset::defaultPreset},
        {"GPU", TtsComputeUnitPreset::cpuAndGpu},
        {"cpuandgpu", TtsComputeUnitPreset::cpuAndGpu},
        {"M5", TtsComputeUnitPreset::aneTailGpu},
        {"Neural-Engine", TtsComputeUnitPreset::allAne},
        {"cpuonly", TtsComputeUnitPreset::cpuOnly},
        {" cpu", std::nullopt},
        {"ane_tail_gpu", std::nullopt},
        {"aneTailGpu", TtsComputeUnitPreset::aneTailGpu}, // lower-cased, it is an alias
        {"", std::nullopt},
    };
    for (const auto& [form, preset] : cases) {
        EXPECT_EQ(TtsComputeUnitPreset::fromCliValue(form), preset) << "«" << form << "»";
    }
}

TEST(TtsComputeUnitPresetTests, EveryCaseKeepsItsRawValueCanonicalFormAndUnits) {
    struct Row {
        std::string_view rawValue;
        std::string_view cliValue;
        // Empty for a preset that does not stand for one set of units throughout.
        std::optional<platform::ComputeUnits> units;
    };
    const std::vector<Row> rows{
        {"default", "default", std::nullopt},
        {"allAne", "all-ane", platform::ComputeUnits::cpuAndNeuralEngine},
        {"cpuAndGpu", "cpu-and-gpu", platform::ComputeUnits::cpuAndGPU},
        {"cpuOnly", "cpu-only", platform::ComputeUnits::cpuOnly},
        {"aneTailGpu", "ane-tail-gpu", std::nullopt},
    };
    const auto presets = TtsComputeUnitPreset::allCases();
    // The loop pairs presets and rows by position, so the counts must agree before it indexes, and
    // the rows must keep the order of allCases().
    ASSERT_EQ(presets.size(), rows.size());
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const TtsComputeUnitPreset preset = presets[index];
        EXPECT_EQ(preset.rawValue(), rows[index].rawValue);
        EXPECT_EQ(preset.cliValue(), rows[index].cliValue);
        EXPECT_EQ(preset.uniformUnits(), rows[index].units) << rows[index].rawValue;
        EXPECT_EQ(TtsComputeUnitPreset::fromRawValue(rows[index].rawValue), preset);
        EXPECT_EQ(TtsComputeUnitPreset::fromCliValue(rows[index].cliValue), preset);
    }
    // Raw values are matched exactly, case included, and command line forms are not accepted in
    // their place.
    EXPECT_EQ(TtsComputeUnitPreset::fromRawValue("cpu-only"), std::nullopt);
    EXPECT_EQ(TtsComputeUnitPreset::fromRawValue("CpuOnly"), std::nullopt);
}

TEST(TTSErrorTests, DescriptionsCarryTheirPayload) {
    EXPECT_STREQ(TTSError::downloadFailed("no route").what(), "Download failed: no route");
    EXPECT_STREQ(TTSError::corruptedModel("X").what(), "Model X is corrupted");
    EXPECT_STREQ(TTSError::modelNotFound("X").what(), "Model X not found");
    // The description adds a prefix, while payload() gives back the bare text it was made with.
    const TTSError failure = TTSError::processingFailed("bad");
    EXPECT_EQ(failure.errorDescription(), "Processing failed: bad");
    EXPECT_EQ(failure.errorCase(), TTSError::Case::processingFailed);
    EXPECT_EQ(failure.payload(), "bad");
}

TEST(TtsCacheDirectoryTests, MakesTheFolderUnderHomeOnceAndThenLeavesItAlone) {
    tamsel::testing::IsolatedHome home;
    const std::filesystem::path expected = home.home() / ".cache" / "sonqua";
    // The folder must be absent at first, or finding it later would not prove that ensure() made
    // it.
    ASSERT_FALSE(std::filesystem::exists(expected));

    EXPECT_EQ(TtsCacheDirectory::ensure(), expected);
    ASSERT_TRUE(std::filesystem::is_directory(expected));
    // Written before the time is taken, because adding an entry changes the folder's own
    // modification time.
    tamsel::testing::writeFile(expected / "kept.txt", "kept");
    const auto before = std::filesystem::last_write_time(expected);

    EXPECT_EQ(TtsCacheDirectory::ensure(), expected);
    // An unchanged time shows that the second call neither recreated the folder nor added anything
    // to it.
    EXPECT_EQ(std::filesystem::last_write_time(expected), before);
    EXPECT_EQ(tamsel::testing::readFile(expected / "kept.txt"), "kept");
}

TEST(TtsCacheDirectoryTests, AFileInTheWayOfItsParentFailsWithTheFileSystemsReason) {
    tamsel::testing::IsolatedHome home;
    // A regular file where the parent folder should be makes it impossible to create anything
    // below it.
    tamsel::testing::writeFile(home.home() / ".cache", "not a folder");
    try {
        TtsCacheDirectory::ensure();
        // Reached when ensure() does not throw; an exception of another type passes the handler
        // and fails the test as well.
        FAIL() << "expected a failure";
    } catch (const platform::FileError& error) {
        // The message has to name the folder that was wanted, and the error has to carry a nonzero
        // system code.
        EXPECT_NE(std::string(error.what()).find(".cache/sonqua"), std::string::npos) << error.what();
        EXPECT_TRUE(static_cast<bool>(error.systemError()));
    }
}

} // namespace
} // namespace sonqua
