/*
 * Compares the speech probabilities that Model computes from a Silero VAD graph with those
 * onnxruntime-node computes from the same graph and samples. The speech helper leaves a raw float
 * file in a temporary directory; the test cuts those samples into windows itself, then hands the
 * file's path to a Node script that prints its own list as JSON. The directory therefore has to
 * outlive both runs. The two lists must agree in length and, window by window, in value.
 */
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/ML/Model.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;

// One input is 576 samples long: the last 64 of the previous window, then 512 new ones.
constexpr std::size_t contextSamples = 64;
constexpr std::size_t windowSamples = 512;

// A sentence spoken by espeak-ng at 16 kHz, with half a second of silence before and a second after.
std::vector<float> speech(const fs::path& folder) {
    const fs::path spoken = folder / "spoken.wav";
    const fs::path samples = folder / "samples.f32";
    // sox reads what espeak-ng wrote, so it runs only if the first command succeeds. If either
    // fails, the empty result trips the caller's size assertion.
    if (!tamsel::testing::runToSuccess(
            {"espeak-ng", "-w", spoken.string(),
             "The harbour plans were approved this morning after a long debate."}) ||
        !tamsel::testing::runToSuccess({"sox", spoken.string(), "-r", "16000", "-c", "1", "-e",
                                        "floating-point", "-b", "32", "-t", "raw", samples.string(), "pad",
                                        "0.5", "1.0"})) {
        return {};
    }
    const std::string bytes = tamsel::testing::readFile(samples);
    // The raw file has no header, so its size alone gives the sample count: 64000 bytes make 16000
    // floats.
    std::vector<float> values(bytes.size() / sizeof(float));
    std::memcpy(values.data(), bytes.data(), values.size() * sizeof(float));
    return values;
}

TEST(OnnxSileroVadTest, ProbabilitiesEqualOnnxRuntimeNodesOverTheSameWindows) {
    const auto graph = tamsel::testing::fetchedOnnxFixture("silero_vad.onnx");
    const auto nodeModules = tamsel::testing::fetchedOnnxFixture("node_modules");
    if (!graph || !nodeModules) {
        GTEST_SKIP() << "the Silero VAD graph or onnxruntime-node was not fetched: run scripts/install-deps";
    }
    tamsel::testing::TemporaryDirectory folder;
    const std::vector<float> samples = speech(folder.path());
    ASSERT_GT(samples.size(), 16000u) << "espeak-ng and sox made no speech";

    auto model = Model::load(tamsel::testing::writeSileroVadBundle(folder.path(), *graph));
    auto state = model->makeState();
    auto input = MultiArray::make({1, contextSamples + windowSamples}, MultiArrayDataType::float32);
    float* window = input->data<float>();
    std::vector<double> ours;
    // A tail shorter than a window is dropped: 1300 samples give windows at 0 and 512, and the
    // last 276 go unused. The script has to cut the file the same way for the counts to match.
    for (std::size_t start = 0; start + windowSamples <= samples.size(); start += windowSamples) {
        // Carries samples 512 to 575 of the old input to the front as context. This must come
        // before the copy below, which overwrites them.
        std::memmove(window, window + windowSamples, contextSamples * sizeof(float));
        std::copy_n(samples.begin() + static_cast<std::ptrdiff_t>(start), windowSamples,
                    window + contextSamples);
        // The same state object goes into each prediction, so the windows have to run in order.
        // The input array is also reused, rewritten in place through the window pointer.
        auto outputs = model->prediction(DictionaryFeatureProvider({{"input", input}}), *state);
        ours.push_back(outputs.multiArray("output")->number(0));
    }

    tamsel::testing::PipedProcess reference(
        {"node", tamsel::testing::onnxFixtureScript("silero_reference.js"), nodeModules->string(),
         graph->string(), (folder.path() / "samples.f32").string()});
    ASSERT_TRUE(reference.started());
    // With exceptions turned off, malformed output parses to a discarded value, which the array
    // check below reports as a plain test failure.
    const auto theirs = nlohmann::json::parse(reference.line(std::chrono::minutes(2)), nullptr, false);
    ASSERT_TRUE(theirs.is_array()) << "onnxruntime-node gave no probabilities";
    ASSERT_EQ(theirs.size(), ours.size());

    double largest = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
        largest = std::max(largest, std::fabs(ours[i] - theirs[i].get<double>()));
    }
    std::printf("%zu windows, largest difference from onnxruntime-node %.3g\n", ours.size(), largest);
    EXPECT_LE(largest, 1e-6);
    // It hears the speech, and the silence after it.
    EXPECT_GT(*std::max_element(ours.begin(), ours.end()), 0.8);
    // The last window is 32 ms long and lies well inside the second of silence that sox appended.
    EXPECT_LT(ours.back(), 0.2);
}

} // namespace
