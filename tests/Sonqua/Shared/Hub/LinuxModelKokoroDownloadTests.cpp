#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroTokenizerVocabulary.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::filesBelow;
using tamsel::testing::readFile;

const std::string kokoroRepo(KokoroOnnxExport::repository);
const std::string kokoroRevision(KokoroOnnxExport::revision);

// A phoneme alphabet in the export's form: the padding "$" at 0, then `symbols` from 1, and `extra`
// members spliced into "vocab" as they are.
std::string tokenizer(const std::vector<std::string>& symbols, const std::string& extra = "") {
    nlohmann::json vocab = nlohmann::json::object();
    vocab["$"] = 0;
    for (std::size_t i = 0; i < symbols.size(); ++i) {
        vocab[symbols[i]] = i + 1;
    }
    std::string text = vocab.dump();
    if (!extra.empty()) {
        text.insert(text.size() - 1, "," + extra);
    }
    return R"({"version":"1.0","normalizer":null,"model":{"vocab":)" + text + "}}";
}

// The `kokoroAne` entry of the Linux model set, its files published with stand-ins (the download neither
// runs nor parses the graph) at the sizes the stand-ins have, and no digests.
class LinuxModelKokoroDownloadTest : public tamsel::testing::HubTest {
protected:
    LinuxModelKokoroDownloadTest() { environment_.unset(LinuxModelSet::selectionVariable); }

    void publish(const std::string& alphabet) {
        const std::vector<std::string> contents{std::string(300, 'g'), alphabet,
                                                std::string(KokoroOnnxExport::voiceBytes, 'v')};
        for (std::size_t i = 0; i < entry_.files.size(); ++i) {
            hub_.addFile(kokoroRepo, std::string(entry_.files[i].remotePath), contents[i], {},
                         kokoroRevision);
            entry_.files[i].bytes = static_cast<std::int64_t>(contents[i].size());
            entry_.files[i].sha256 = {};
        }
    }
    void download() {
        LinuxModelDownloader::download(entry_, modelsRoot(), entry_.requiredNames, unwatchedConfig(), {},
                                       std::nullopt, context());
    }
    fs::path folder() const { return modelsRoot() / "kokoro-82m-coreml/ANE"; }

    LinuxModelEntry entry_ = KokoroOnnxExport::entry();
};

TEST_F(LinuxModelKokoroDownloadTest, TheExportBecomesTheSingleGraphTheVocabularyAndTheDefaultVoice) {
    const LinuxModelEntry& published = *LinuxModelSet::find(Repo::kokoroAne);
    EXPECT_EQ(published.revision, "1939ad2a8e416c0acfeecc08a694d14ef25f2231");
    EXPECT_EQ(published.licence, "Apache-2.0");
    EXPECT_EQ(published.requiredNames,
              (std::set<std::string>{"KokoroSingleGraph.mlmodelc", "af_heart.bin", "vocab.json"}));
    // The sizes the hub publishes at that revision; the voice is the raw style table.
    ASSERT_EQ(published.files.size(), 3u);
    EXPECT_EQ(published.files[0].bytes, 325532232);
    EXPECT_EQ(published.files[2].remotePath, "voices/af_heart.bin");
    EXPECT_EQ(published.files[2].bytes, 522240);

    publish(tokenizer({";", "a", "\u0259", "\u02c8", " "}));
    download();

    EXPECT_EQ(filesBelow(folder()), (std::vector<std::string>{
                                        ".sonqua-revision",
                                        "KokoroSingleGraph.mlmodelc/coremldata.bin",
                                        "KokoroSingleGraph.mlmodelc/model.onnx",
                                        "KokoroSingleGraph.mlmodelc/tamsel-model.json",
                                        "af_heart.bin",
                                        "tokenizer.json",
                                        "vocab.json",
                                    }));
    EXPECT_EQ(platform::ModelManifest::readBundle(folder() / "KokoroSingleGraph.mlmodelc"),
              KokoroOnnxExport::bundleManifest(300));
    // The padding is the boundary id the engine writes itself.
    EXPECT_EQ(nlohmann::json::parse(readFile(folder() / "vocab.json")),
              nlohmann::json::parse(R"({";":1,"a":2,"\u0259":3,"\u02c8":4," ":5})"));
    // Fetched by name at the pinned revision, each file once: no listing.
    const auto requests = hub_.requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_NE(request.path.find("/resolve/" + kokoroRevision + "/"), std::string::npos) << request.path;
    }
}

// The alphabet is downloaded: every fault fails naming tokenizer.json, writes no vocabulary and no
// bundle description, and the tokenizer goes so that the next download fetches it again.
TEST_F(LinuxModelKokoroDownloadTest, AMalformedAlphabetFailsNamingItAndLeavesNothingHalfWritten) {
    struct AlphabetCase {
        const char* name;
        std::string text;
        const char* problem;
    };
    const std::vector<AlphabetCase> cases{
        {"not JSON", "{\"model\": ", "is not JSON"},
        {"no vocab", R"({"model":{"type":"BPE"}})", "no \"model.vocab\" object"},
        {"two characters", tokenizer({"a", "ab"}), "token id 2 is not one character"},
        {"id beyond the tables", tokenizer({"a"}, R"("b":178)"), "token id 178 is beyond the model's 178"},
        {"id twice", tokenizer({"a"}, R"("b":1)"), "token id 1 is given twice"},
        {"id not a number", tokenizer({"a"}, R"("b":"2")"), "the id of \"b\" is not an integer"},
        {"no padding", R"({"model":{"vocab":{"a":1}}})", "padding \"$\" at token id 0 is missing"},
        {"another padding", R"({"model":{"vocab":{"_":0,"a":1}}})", "token id 0 is \"_\""},
    };
    publish(tokenizer({"a"}));
    for (const AlphabetCase& c : cases) {
        SCOPED_TRACE(c.name);
        hub_.replaceFile(kokoroRepo, "tokenizer.json", c.text, kokoroRevision);
        entry_.files[1].bytes = static_cast<std::int64_t>(c.text.size());
        try {
            download();
            ADD_FAILURE() << "a malformed alphabet was taken";
        } catch (const platform::Error& error) {
            const std::string said = error.what();
            EXPECT_NE(said.find("tokenizer.json"), std::string::npos) << said;
            EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        }
        const std::vector<std::string> left = filesBelow(folder());
        EXPECT_EQ(std::ranges::count(left, "vocab.json"), 0);
        EXPECT_EQ(std::ranges::count(left, "tokenizer.json"), 0);
        EXPECT_EQ(std::ranges::count(left, "KokoroSingleGraph.mlmodelc/tamsel-model.json"), 0);
    }
}

// The repository download asks the export for the names it makes, not for the catalogue's seven stages:
// it goes to the hub for the graph instead of failing, before any request, on the first stage no file of
// the export fills. (The stand-in is not of the published size, so the download then retries; the test
// stops it there.)
TEST_F(LinuxModelKokoroDownloadTest, TheRepositoryDownloadAsksTheExportForItsOwnNames) {
    publish(tokenizer({"a"}));
    std::string failure;
    auto download = start([&] {
        try {
            ModelHub::download(Repo::kokoroAne, modelsRoot(), std::nullopt, {}, unwatchedConfig(), {},
                               std::nullopt, context());
        } catch (const std::exception& error) {
            failure = error.what();
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (hub_.requests().empty() &&
           download.wait_for(std::chrono::seconds(0)) != std::future_status::ready &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    stop_.request_stop();
    download.get();
    EXPECT_EQ(failure.find("KokoroAlbert"), std::string::npos) << failure;
    ASSERT_FALSE(hub_.requests().empty());
    EXPECT_EQ(hub_.requests().front().path,
              tamsel::testing::LoopbackHubServer::resolvePath(kokoroRepo, "onnx/model.onnx", kokoroRevision));
}

// The entry stands in for `kokoroAne` only while the Linux model set is selected; the catalogue's stage
// repository is fetched otherwise.
TEST_F(LinuxModelKokoroDownloadTest, TheEntryStandsInOnlyForTheMultilingualRepositoryOfTheSelectedSet) {
    EXPECT_NE(LinuxModelSet::find(Repo::kokoroAne), nullptr);
    EXPECT_EQ(LinuxModelSet::find(Repo::kokoroAneZh), nullptr);
    EXPECT_EQ(LinuxModelSet::find(Repo::kokoroAneJa), nullptr);
    environment_.set(LinuxModelSet::selectionVariable, "catalogue");
    EXPECT_EQ(LinuxModelSet::find(Repo::kokoroAne), nullptr);
}

} // namespace
} // namespace sonqua
