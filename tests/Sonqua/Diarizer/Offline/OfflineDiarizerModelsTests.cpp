/*
 * Checks how the offline models are loaded, named when absent, and completed with the PLDA psi
 * values read from a JSON file. The first fixture publishes a scripted set on a loopback hub and
 * looks at requests, compute units and log lines. The second needs no hub: it writes small
 * parameter files into a temporary folder and calls the reader directly, which makes malformed
 * input cheap to cover. Errors are compared as full text, so a message must say which model or
 * value was at fault.
 */
#include "Sonqua/Diarizer/Offline/OfflineDiarizerModels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Offline/OfflineDiarizationError.h"
#include "Sonqua/Shared/Repo.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::ComputeUnits;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::ScriptedOfflineDiarizerModels;
using tamsel::testing::TemporaryDirectory;

constexpr const char* offlineHubRepo = "Ravensk/speaker-diarization-coreml";

// Returns the message of a standard exception, or "no error", so that one comparison covers both a
// missing and a wrong error.
template <class Work> std::string modelsFailure(Work work) {
    try {
        work();
    } catch (const std::exception& error) {
        return error.what();
    }
    return "no error";
}

// The loopback hub publishes the scripted set at the catalogue's pinned revision.
class OfflineDiarizerModelsTest : public tamsel::testing::HubTest {
protected:
    OfflineDiarizerModelsTest() {
        hub_.addFolder(offlineHubRepo, "", published_.folder(), Repo(Repo::diarizer).revision());
    }

    // Lists each name at most once, in the order of the table below and not in the order of the
    // requests. Five results therefore mean that each of the five was asked for, however many
    // files its folder holds.
    std::vector<std::string> fileRequests() const {
        std::vector<std::string> files;
        for (const char* name : {"Segmentation.mlmodelc", "Embedding.mlmodelc", "PldaRho.mlmodelc",
                                 "FBank.mlmodelc", "plda-parameters.json"}) {
            for (const auto& request : hub_.requests()) {
                if (request.path.find(name) != std::string::npos) {
                    files.push_back(name);
                    // One matching request is enough; without this a model folder with several
                    // files would be listed repeatedly.
                    break;
                }
            }
        }
        return files;
    }

    ScriptedOfflineDiarizerModels published_;
};

TEST_F(OfflineDiarizerModelsTest, AFirstLoadFetchesAllFiveAndPinsFBankToTheCpu) {
    const OfflineDiarizerModels models = OfflineDiarizerModels::load(modelsRoot());
    EXPECT_EQ(fileRequests().size(), 5u);
    const fs::path cache = modelsRoot() / "speaker-diarization";
    ASSERT_TRUE(models.segmentationModel && models.embeddingModel && models.pldaRhoModel &&
                models.fbankModel);
    EXPECT_EQ(models.segmentationModel->url(), cache / "Segmentation.mlmodelc");
    // Without a configuration the models may use any compute unit, but FBank is held to the CPU.
    EXPECT_EQ(models.pldaRhoModel->configuration().computeUnits, ComputeUnits::all);
    EXPECT_EQ(models.fbankModel->configuration().computeUnits, ComputeUnits::cpuOnly);
    EXPECT_EQ(models.pldaPsi, std::vector<double>(128, 1.0));
    const auto lines = logLines("OfflineDiarizerModels");
    // Exactly two lines are expected. The second includes the compile time, so its beginning and
    // end are compared separately.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "Loading offline diarization models from " + modelsRoot().string());
    EXPECT_TRUE(lines[1].starts_with("Offline diarization models ready (compile: ")) << lines[1];
    EXPECT_TRUE(lines[1].ends_with("s, computeUnits: segmentation/embedding/plda=.all, fbank=.cpuOnly)"))
        << lines[1];

    // An explicit configuration applies to the other three models only. FBank still reports the
    // CPU.
    OfflineDiarizerModels::load(
        modelsRoot(), platform::ModelConfiguration{.computeUnits = ComputeUnits::cpuAndNeuralEngine});
    EXPECT_TRUE(
        logLines("OfflineDiarizerModels").back().ends_with("plda=.cpuAndNeuralEngine, fbank=.cpuOnly)"));
}

TEST_F(OfflineDiarizerModelsTest, TheFirstModelMissingFromTheAnswerIsNamed) {
    // One model stands in under two names, because only the presence of a name in the table
    // matters here.
    const auto segmentation = platform::Model::load(published_.bundle("Segmentation"));
    const ModelHub::ModelTable withoutPlda{{"Segmentation.mlmodelc", segmentation},
                                           {"Embedding.mlmodelc", segmentation}};
    // PldaRho and FBank are both absent, and the error names PldaRho because it is looked up
    // earlier. With empty tables the first name, Segmentation, is reported.
    EXPECT_EQ(modelsFailure([&] { OfflineDiarizerModels::fromLoadedModels(withoutPlda, withoutPlda); }),
              "Model not loaded: PldaRho");
    EXPECT_EQ(modelsFailure([] { OfflineDiarizerModels::fromLoadedModels({}, {}); }),
              "Model not loaded: Segmentation");
}

class PldaPsiTest : public ::testing::Test {
protected:
    void write(const fs::path& file, const std::string& text) {
        // The folder must exist before the stream is opened; an ofstream that cannot open its file
        // fails without an exception.
        fs::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    // The argument is raw JSON, so the caller supplies the quotes. That lets a test pass escape
    // sequences through to the parser.
    void writeData(const std::string& dataJson) {
        write(root_.path() / "plda-parameters.json",
              R"({"tensors": {"psi": {"data_base64": )" + dataJson + "}}}");
    }
    std::string readFailure() {
        return modelsFailure([&] { OfflineDiarizerModels::readPldaPsi(root_.path()); });
    }

    TemporaryDirectory root_;
};

TEST_F(PldaPsiTest, TheRootFileComesBeforeTheRepositoryFolder) {
    EXPECT_EQ(readFailure(), "Processing failed: PLDA parameters file not found in " + root_.path().string());
    // 1.0 and 2.0 as little-endian float32.
    write(root_.path() / "speaker-diarization" / "plda-parameters.json",
          R"({"tensors": {"psi": {"data_base64": "AACAPw=="}}})");
    // Only the repository folder has a file so far, so its 1.0 is returned. Once the root has one
    // too, the root's 2.0 must win.
    EXPECT_EQ(OfflineDiarizerModels::readPldaPsi(root_.path()), std::vector<double>{1.0});
    write(root_.path() / "plda-parameters.json", R"({"tensors": {"psi": {"data_base64": "AAAAQA=="}}})");
    EXPECT_EQ(OfflineDiarizerModels::readPldaPsi(root_.path()), std::vector<double>{2.0});
}

TEST_F(PldaPsiTest, TheDecodedBytesGiveWholeFloats) {
    // The byte count need not be a multiple of four: 514 bytes are 128 floats and two bytes left
    // over, which are ignored. The number of values is not tied to 128 either, as the 4000-byte
    // case shows.
    const struct {
        std::size_t bytes;
        std::size_t values;
    } cases[] = {{512, 128}, {514, 128}, {4, 1}, {4000, 1000}};
    for (const auto& c : cases) {
        // 0x41 bytes, "QUFB" per three of them, broken by JSON-escaped line breaks.
        std::string text;
        // 512 bytes are 170 full groups of three and two bytes more, which the padded tail below
        // supplies.
        for (std::size_t i = 0; i < c.bytes / 3; ++i) {
            // The doubled backslash puts an escape into the JSON, which the parser turns into a
            // real line break every 80 characters. The base64 decoder then has to skip it.
            text += i % 20 == 19 ? "QUFB\\n" : "QUFB";
        }
        text += c.bytes % 3 == 1 ? "QQ==" : c.bytes % 3 == 2 ? "QUE=" : "";
        writeData('"' + text + '"');
        // Four 0x41 bytes form a finite float of about 12.08, so the check for finite values does
        // not interfere.
        const auto psi = OfflineDiarizerModels::readPldaPsi(root_.path());
        EXPECT_EQ(psi.size(), c.values) << c.bytes;
    }
}

TEST_F(PldaPsiTest, BadParametersFailWithTheirMessage) {
    // Three decoded bytes are less than one float and count as empty, just like an empty string. A
    // wrong JSON type and base64 of invalid length share the decoding message. For values that are
    // not finite the message gives the index: in the last case value 0 is a sound 1.0 and value 1
    // is named.
    const struct {
        std::string json;
        std::string message;
    } cases[] = {
        {R"({"tensors": {"psi": {"data_base64": "QUFB"}}})", "Processing failed: PLDA psi tensor is empty"},
        {R"({"tensors": {"psi": {"data_base64": ""}}})", "Processing failed: PLDA psi tensor is empty"},
        {R"({"tensors": []})", "Processing failed: Failed to decode PLDA psi parameters"},
        {R"({"tensors": {"psi": {"data_base64": 3}}})",
         "Processing failed: Failed to decode PLDA psi parameters"},
        {R"({"tensors": {"psi": {"data_base64": "QUF"}}})",
         "Processing failed: Failed to decode PLDA psi parameters"},
        {R"([1, 2])", "Processing failed: Failed to decode PLDA psi parameters"},
        // NaN, then 1.0 and +infinity: either would put every embedding in one speaker.
        {R"({"tensors": {"psi": {"data_base64": "AADAfw=="}}})",
         "Processing failed: PLDA psi value 0 in plda-parameters.json is not finite"},
        {R"({"tensors": {"psi": {"data_base64": "AACAPwAAgH8="}}})",
         "Processing failed: PLDA psi value 1 in plda-parameters.json is not finite"},
    };
    for (const auto& c : cases) {
        write(root_.path() / "plda-parameters.json", c.json);
        EXPECT_EQ(readFailure(), c.message) << c.json;
    }
    // Text that is no JSON names the file, not only the parser's complaint.
    write(root_.path() / "plda-parameters.json", R"({"tensors": )");
    // Only the beginning is compared, because the rest is the JSON parser's own wording.
    EXPECT_TRUE(readFailure().starts_with("Processing failed: Failed to parse plda-parameters.json: "))
        << readFailure();
    // 16777217 bytes, one more than 16 MiB. Blanks alone would also fail to parse, so the message
    // shows that the size is checked first.
    write(root_.path() / "plda-parameters.json", std::string((16u << 20) + 1, ' '));
    EXPECT_EQ(readFailure(), "Processing failed: PLDA parameters file is too large");
}

} // namespace
} // namespace sonqua
