/*
 * Checks how audio is cut into overlapping windows and how a model folder is recognised, loaded or
 * refused. writeCanaryFolder lays out a minimal folder in a temporary directory, in compiled or
 * package form; modelsExist and load are then asked about it, and asrErrorMessage turns a refusal
 * into text to compare.
 */
#include "Sonqua/ASR/Canary/CanaryModels.h"

#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Canary/CanaryConfig.h"
#include "tests/Sonqua/ASR/AsrErrorMessage.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using tamsel::testing::asrErrorMessage;
using tamsel::testing::FakeModelBundle;

// A Canary folder of bundles that only describe themselves, the fp16 encoder as a package when asked.
void writeCanaryFolder(const std::filesystem::path& folder, bool encoderAsPackage) {
    // One tiny description serves under each model name, since loading succeeds without the inputs
    // and outputs that transcription needs.
    const FakeModelBundle bundle = FakeModelBundle()
                                       .input("x", platform::MultiArrayDataType::float32, {1})
                                       .output("y", platform::MultiArrayDataType::float32, {1});
    for (const char* name : {"Preprocessor", "Decoder", "Projection"}) {
        bundle.writeCompiled(folder, name);
    }
    if (encoderAsPackage) {
        bundle.writePackage(folder, "Encoder");
    } else {
        bundle.writeCompiled(folder, "Encoder");
    }
    std::ofstream(folder / "vocab.json") << R"({"0": "<unk>", "5": "\u2581hello"})";
}

TEST(CanaryConfigTests, WindowsOverlapByThreeSeconds) {
    using Ranges = std::vector<std::pair<std::size_t, std::size_t>>;
    // Ranges are half-open, at most 240000 long and start 192000 apart. A further window is added
    // only when the last one stops short of the end: 192000 + 240000 covers 432000 exactly, and
    // one more sample brings a third window from 384000.
    EXPECT_EQ(CanaryConfig::windows(0), (Ranges{{0, 0}}));
    EXPECT_EQ(CanaryConfig::windows(240000), (Ranges{{0, 240000}}));
    EXPECT_EQ(CanaryConfig::windows(240001), (Ranges{{0, 240000}, {192000, 240001}}));
    EXPECT_EQ(CanaryConfig::windows(432000), (Ranges{{0, 240000}, {192000, 432000}}));
    EXPECT_EQ(CanaryConfig::windows(432001), (Ranges{{0, 240000}, {192000, 432000}, {384000, 432001}}));
}

TEST(CanaryModelsTests, LoadsThePrecisionsModelsCompilingPackages) {
    tamsel::testing::TemporaryDirectory compiled;
    writeCanaryFolder(compiled.path(), false);
    EXPECT_TRUE(CanaryModels::modelsExist(compiled.path(), CanaryPrecision::fp16));
    EXPECT_FALSE(CanaryModels::modelsExist(compiled.path(), CanaryPrecision::int8));
    const CanaryModels models = CanaryModels::load(compiled.path(), CanaryPrecision::fp16);
    EXPECT_EQ(models.tokenizer->piece(5), "\u2581hello");
    // The folder holds Encoder but no EncoderInt8, so the precision decides which encoder name is
    // looked for.
    EXPECT_EQ(asrErrorMessage([&] { CanaryModels::load(compiled.path(), CanaryPrecision::int8); }),
              "ASR processing failed: Canary model not found: EncoderInt8");

    tamsel::testing::TemporaryDirectory packaged;
    writeCanaryFolder(packaged.path(), true);
    EXPECT_NE(CanaryModels::load(packaged.path(), CanaryPrecision::fp16).encoder, nullptr);
    // The load above has already compiled this package, yet the next load fails once it is gone:
    // no earlier result takes its place.
    std::filesystem::remove_all(packaged.path() / "Encoder.mlpackage");
    EXPECT_EQ(asrErrorMessage([&] { CanaryModels::load(packaged.path(), CanaryPrecision::fp16); }),
              "ASR processing failed: Canary model not found: Encoder");
}

} // namespace
} // namespace sonqua
