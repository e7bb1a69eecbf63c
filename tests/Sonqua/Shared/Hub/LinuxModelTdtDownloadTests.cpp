#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Hub/ModelCache.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/ModelPinsFile.h"
#include "tests/Support/TdtExportGraphs.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::filesBelow;
using tamsel::testing::readFile;

constexpr std::size_t v3Tokens = 8193;
const std::string v3Repo(ParakeetTdtExport::repositoryV3);

// The v3 export's repository with stand-ins for its graphs (the download neither runs nor parses them)
// and a vocabulary text of `vocabulary`.
class LinuxModelTdtDownloadTest : public tamsel::testing::HubTest {
protected:
    LinuxModelTdtDownloadTest() {
        environment_.unset(LinuxModelSet::selectionVariable);
        environment_.unset(LinuxModelSet::weightsVariable);
    }

    // The stand-ins are pinned in place of the export's files, as a mirror's are.
    void publish(const std::string& vocabulary) {
        for (const char* graph :
             {"nemo128.onnx", "encoder-model.int8.onnx", "decoder_joint-model.int8.onnx"}) {
            hub_.addFile(v3Repo, graph, std::string(300, 'g') + graph);
            pins_.pin(v3Repo, graph, std::string(300, 'g') + graph);
        }
        hub_.addFile(v3Repo, "vocab.txt", vocabulary);
        pins_.pin(v3Repo, "vocab.txt", vocabulary);
    }
    static std::string vocabulary() {
        return tamsel::testing::tdtVocabularyText(v3Tokens, {"<unk>", "\u2581hello", "\u2581wor", "ld"});
    }
    // The recognizer's five names, as the app asks for them.
    static std::set<std::string> required() {
        std::set<std::string> names = ModelNames::getRequiredModelNames(Repo::parakeetV3, std::nullopt);
        names.insert(std::string(ModelNames::ASR::vocabularyFile));
        return names;
    }
    void download() {
        LinuxModelDownloader::download(*LinuxModelSet::find(Repo::parakeetV3), modelsRoot(), required(),
                                       unwatchedConfig(), {}, std::nullopt, context());
    }
    fs::path folder() const { return modelsRoot() / "parakeet-tdt-0.6b-v3"; }

    tamsel::testing::ModelPinsFile pins_;
};

TEST_F(LinuxModelTdtDownloadTest, TheExportsFilesBecomeTheRecognizersBundlesAndVocabulary) {
    publish(vocabulary());

    download();

    EXPECT_EQ(filesBelow(folder()),
              (std::vector<std::string>{
                  "Decoder.mlmodelc/coremldata.bin", "Decoder.mlmodelc/tamsel-model.json",
                  "Encoder.mlmodelc/coremldata.bin", "Encoder.mlmodelc/encoder-model.int8.onnx",
                  "Encoder.mlmodelc/tamsel-model.json", "JointDecisionv3.mlmodelc/coremldata.bin",
                  "JointDecisionv3.mlmodelc/decoder_joint-model.int8.onnx",
                  "JointDecisionv3.mlmodelc/tamsel-model.json", "Preprocessor.mlmodelc/coremldata.bin",
                  "Preprocessor.mlmodelc/nemo128.onnx", "Preprocessor.mlmodelc/tamsel-model.json",
                  "parakeet_vocab.json", "vocab.txt"}));
    EXPECT_TRUE(ModelCache::incompleteFiles(folder(), required()).empty());
    // The decoder's network runs in the joint's graph: its bundle only describes it.
    EXPECT_EQ(platform::ModelManifest::readBundle(folder() / "Decoder.mlmodelc"),
              ParakeetTdtExport::decoderManifest(v3Tokens));
    const std::uint64_t jointBytes = fs::file_size(folder() / "JointDecisionv3.mlmodelc" /
                                                   std::string(ParakeetTdtExport::decoderJointGraph));
    EXPECT_EQ(
        platform::ModelManifest::readBundle(folder() / "JointDecisionv3.mlmodelc"),
        ParakeetTdtExport::decoderJointManifest(ParakeetTdtExport::decoderJointGraph, jointBytes, v3Tokens));
    const auto pieces = nlohmann::json::parse(readFile(folder() / "parakeet_vocab.json"));
    ASSERT_EQ(pieces.size(), v3Tokens - 1);
    EXPECT_EQ(pieces[1], "\u2581hello");
    EXPECT_EQ(pieces[3], "ld");
    // Fetched by name, each file once: no listing.
    EXPECT_EQ(hub_.requests().size(), 4u);
}

// A vocabulary text with an id given twice, one missing or a line without one fails naming vocab.txt: no
// vocabulary file and no bundle description is written, and the text goes, so that the next download fetches
// it again.
TEST_F(LinuxModelTdtDownloadTest, AMalformedVocabularyFailsNamingItAndLeavesNothingHalfWritten) {
    std::string repeated = vocabulary();
    repeated.replace(repeated.find("ld 3\n"), 5, "ld 2\n");
    std::string unnumbered = vocabulary();
    unnumbered.replace(unnumbered.find("\u2581t9 9\n"), std::string("\u2581t9 9\n").size(), "\u2581t9\n");
    std::string missing = vocabulary();
    missing.erase(missing.find("\u2581t7 7\n"), std::string("\u2581t7 7\n").size());
    struct MalformedCase {
        const char* name;
        std::string text;
        const char* problem;
    };
    const std::vector<MalformedCase> cases{
        {"repeated id", repeated, "token id 2 is given twice"},
        {"missing id", missing, "token id 7 is missing"},
        {"line without an id", unnumbered, "line 10 is not"},
    };
    publish(vocabulary());
    for (const MalformedCase& c : cases) {
        SCOPED_TRACE(c.name);
        hub_.replaceFile(v3Repo, "vocab.txt", c.text);
        pins_.pin(v3Repo, "vocab.txt", c.text);
        try {
            download();
            ADD_FAILURE() << "a malformed vocabulary was taken";
        } catch (const platform::Error& error) {
            const std::string said = error.what();
            EXPECT_NE(said.find("vocab.txt"), std::string::npos) << said;
            EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        }
        const std::vector<std::string> left = filesBelow(folder());
        EXPECT_EQ(std::ranges::count_if(left,
                                        [](const std::string& file) {
                                            return file.ends_with("tamsel-model.json") ||
                                                   file.ends_with("coremldata.bin") ||
                                                   file.starts_with("parakeet_vocab") ||
                                                   file.starts_with("vocab");
                                        }),
                  0)
            << ::testing::PrintToString(left);
    }

    hub_.replaceFile(v3Repo, "vocab.txt", vocabulary());
    pins_.pin(v3Repo, "vocab.txt", vocabulary());
    const std::size_t before = hub_.requests().size();
    download();
    EXPECT_TRUE(ModelCache::incompleteFiles(folder(), required()).empty());
    // Only the vocabulary text is fetched again; the graphs were whole.
    EXPECT_EQ(hub_.requests().size() - before, 1u);
}

// Through the hub as every loader goes: the folder named after the catalogue's repository gets the
// recognizer's files, and a second look finds them cached.
TEST_F(LinuxModelTdtDownloadTest, TheHubFindsTheConvertedFilesCachedTheSecondTime) {
    publish(vocabulary());
    const auto load = [&] {
        return ModelHub::loadWithRecovery(
            Repo::parakeetV3, modelsRoot(), required(), std::nullopt, unwatchedConfig(), {},
            [&] { return folder(); }, context());
    };
    EXPECT_EQ(load(), folder());
    const std::size_t before = hub_.requests().size();
    EXPECT_EQ(load(), folder());
    EXPECT_EQ(hub_.requests().size(), before);
}

// What is missing is logged by the export's own file names, not by the bundles our code writes around
// them: offline with nothing cached, then online with the encoder alone gone.
TEST_F(LinuxModelTdtDownloadTest, WhatIsMissingIsLoggedByTheExportsFileNames) {
    publish(vocabulary());
    const auto load = [&] {
        return ModelHub::loadWithRecovery(
            Repo::parakeetV3, modelsRoot(), required(), std::nullopt, unwatchedConfig(), {},
            [&] { return folder(); }, context());
    };
    ModelHub::setOfflineMode(true);
    EXPECT_ANY_THROW(load());
    ModelHub::setOfflineMode(false);
    EXPECT_EQ(load(), folder());
    fs::remove(folder() / "Encoder.mlmodelc" / "encoder-model.int8.onnx");
    EXPECT_EQ(load(), folder());
    std::vector<std::string> missing;
    for (const std::string& line : logLines("DownloadUtils")) {
        if (line.find("missing") != std::string::npos) {
            missing.push_back(line);
        }
    }
    EXPECT_EQ(missing,
              (std::vector<std::string>{
                  "Offline mode: required models missing or incomplete at " + folder().string() +
                      ": [\"nemo128.onnx\", \"encoder-model.int8.onnx\", \"decoder_joint-model.int8.onnx\", "
                      "\"vocab.txt\"]",
                  "Models missing or incomplete in cache at " + folder().string() +
                      ": [\"nemo128.onnx\", \"encoder-model.int8.onnx\", \"decoder_joint-model.int8.onnx\", "
                      "\"vocab.txt\"]",
                  "Models missing or incomplete in cache at " + folder().string() +
                      ": [\"encoder-model.int8.onnx\"]",
              }));
}

} // namespace
} // namespace sonqua
