/*
 * Downloads one model entry from a loopback hub and checks the folder that the downloader builds
 * out of two repositories, the export and the tokenizer. Publishing puts small files on the hub at
 * their pinned revisions and adjusts the tokenizer's size in the fixture's entry, and the download
 * then works from that entry. The first test follows a good download through to an encoded word
 * and the requests made. The second feeds broken tokenizers one after another into the same
 * folder, then a good one, to show that a failure does not block the next attempt.
 */
#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/ModelManifest.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetCtcExport.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/FolderContents.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::filesBelow;
using tamsel::testing::readFile;

const std::string exportRepo(ParakeetCtcExport::repository);
const std::string exportRevision(ParakeetCtcExport::revision);
const std::string tokenizerRepo(ParakeetCtcExport::tokenizerRepository);
const std::string tokenizerRevision(ParakeetCtcExport::tokenizerRevision);

// The export's vocab.txt: "<unk>", "▁a", "b", then fillers up to 1024 pieces, and the blank.
std::string vocabularyText() {
    std::string text = "<unk> 0\n\u2581a 1\nb 2\n";
    for (int id = 3; id < 1024; ++id) {
        text += "p" + std::to_string(id) + " " + std::to_string(id) + "\n";
    }
    return text + "<blk> 1024\n";
}

// The network's tokenizer.json in the newer layout, each merge a pair; `merges` is spliced in as it is.
std::string publishedTokenizer(const std::string& merges = R"([["▁", "a"], ["a", "b"]])") {
    // The order of the default merges matters. For "ab" the pieces are ▁, a, b; the first merge
    // joins ▁ and a, which leaves ▁a, b and the ids 1, 2. With the two merges swapped, a and b
    // would join first and give 3, 5.
    return R"({"version":"1.0","added_tokens":[{"id":0,"content":"<unk>"}],"normalizer":null,)"
           R"("model":{"type":"BPE","unk_token":"<unk>","vocab":{"<unk>":0,"▁a":1,"b":2,"▁":3,"a":4,"ab":5},)"
           R"("merges":)" +
           merges + "}}";
}

// The `parakeetCtc06b` entry of the Linux model set, its graphs published as stand-ins (the download
// neither runs nor parses them), its tokenizer in the network's own repository.
class LinuxModelCtcDownloadTest : public tamsel::testing::HubTest {
protected:
    // The base constructor has already selected the catalogue, so clearing the variable here,
    // after it has run, brings the Linux model set back.
    LinuxModelCtcDownloadTest() { environment_.unset(LinuxModelSet::selectionVariable); }

    // The lengths 300 and 500 come back as the arguments of the expected manifests, so they must
    // change together.
    void publish(const std::string& tokenizer) {
        hub_.addFile(exportRepo, "nemo80.onnx", std::string(300, 'm'), {}, exportRevision);
        hub_.addFile(exportRepo, "model.int8.onnx", std::string(500, 'g'), {}, exportRevision);
        hub_.addFile(exportRepo, "vocab.txt", vocabularyText(), {}, exportRevision);
        hub_.addFile(tokenizerRepo, "tokenizer.json", tokenizer, {}, tokenizerRevision);
        servedTokenizerBytes(tokenizer);
    }
    // The stand-in's size in place of the published one.
    void servedTokenizerBytes(const std::string& tokenizer) {
        // Relies on the tokenizer being the last file of the entry. It has to be called again
        // whenever the served text changes, or the entry would describe a file of another length.
        entry_.files.back().bytes = static_cast<std::int64_t>(tokenizer.size());
    }
    void download() {
        // The configuration without the watchdog matters because no test here advances the manual
        // clock.
        LinuxModelDownloader::download(entry_, modelsRoot(), entry_.requiredNames, unwatchedConfig(), {},
                                       std::nullopt, context());
    }
    fs::path folder() const { return modelsRoot() / "parakeet-ctc-0.6b-coreml"; }

    // Held by value and made anew for each test, so changing a size in it leaves the catalogue's
    // own entry as it was.
    LinuxModelEntry entry_ = ParakeetCtcExport::entry();
};

TEST_F(LinuxModelCtcDownloadTest, TheExportAndTheNetworksTokenizerBecomeTheKeywordModelsFolder) {
    const LinuxModelEntry& published = *LinuxModelSet::find(Repo::parakeetCtc06b);
    EXPECT_EQ(published.revision, "658f956396c5a6e41f23ed50838bdb7d1d1b6056");
    // Looks at the catalogue's entry, not at the fixture's copy, whose last size publish()
    // overwrites.
    EXPECT_EQ(published.files.back().bytes, 412363);
    publish(publishedTokenizer());
    download();

    // The downloaded tokenizer is kept as tokenizer.published.json beside the converted
    // tokenizer.json, just as vocab.txt stays beside the vocab.json made from it. Each graph lies
    // in a bundle folder with its manifest.
    EXPECT_EQ(filesBelow(folder()), (std::vector<std::string>{
                                        ".sonqua-revision",
                                        "AudioEncoder.mlmodelc/coremldata.bin",
                                        "AudioEncoder.mlmodelc/model.int8.onnx",
                                        "AudioEncoder.mlmodelc/tamsel-model.json",
                                        "MelSpectrogram.mlmodelc/coremldata.bin",
                                        "MelSpectrogram.mlmodelc/nemo80.onnx",
                                        "MelSpectrogram.mlmodelc/tamsel-model.json",
                                        "tokenizer.json",
                                        "tokenizer.published.json",
                                        "vocab.json",
                                        "vocab.txt",
                                    }));
    EXPECT_EQ(platform::ModelManifest::readBundle(folder() / "MelSpectrogram.mlmodelc"),
              ParakeetCtcExport::melManifest(300));
    EXPECT_EQ(platform::ModelManifest::readBundle(folder() / "AudioEncoder.mlmodelc"),
              ParakeetCtcExport::encoderManifest(500));
    // The ordinary pieces keyed by id, the blank left out.
    const nlohmann::json vocabulary = nlohmann::json::parse(readFile(folder() / "vocab.json"));
    // The 1025 lines of vocab.txt less the blank.
    EXPECT_EQ(vocabulary.size(), 1024u);
    EXPECT_EQ(vocabulary["1"], "\u2581a");
    EXPECT_FALSE(vocabulary.contains("1024"));
    // The merges as the CTC tokenizer reads them.
    EXPECT_EQ(nlohmann::json::parse(readFile(folder() / "tokenizer.json"))["model"]["merges"],
              nlohmann::json::parse(R"(["▁ a", "a b"])"));
    // Reads the converted files back through the real tokenizer, so merges in the wrong form or
    // order would show up as other ids.
    EXPECT_EQ(CtcTokenizer::load(folder())->encode("ab"), (std::vector<int>{1, 2}));
    // Each file once, by name, each at its own repository's pinned revision: no listing.
    const auto requests = hub_.requests();
    // Two graphs, the vocabulary and the tokenizer. A listing or a repeated fetch would raise the
    // count.
    ASSERT_EQ(requests.size(), 4u);
    for (const auto& request : requests) {
        // The repository in the path tells which revision to expect, so a file asked for at the
        // other repository's revision fails.
        const bool tokenizer = request.path.find(tokenizerRepo) != std::string::npos;
        EXPECT_NE(request.path.find("/resolve/" + (tokenizer ? tokenizerRevision : exportRevision) + "/"),
                  std::string::npos)
            << request.path;
    }
}

// The tokenizer is downloaded: a fault fails naming it, writes no tokenizer the CTC tokenizer would
// read, and the published file goes so that the next download fetches it again.
TEST_F(LinuxModelCtcDownloadTest, AMalformedTokenizerFailsNamingItAndLeavesNothingHalfWritten) {
    struct TokenizerCase {
        const char* name;
        std::string text;
        const char* problem;
    };
    // Merges are counted from 0, so the case whose first pair is good must name merge 1. A piece
    // may hold no space because a pair is written as one string with a space between: "a b" and
    // "c" would become "a b c", which no longer shows where to split. A string is an accepted form
    // of merge, while the number 7 is neither that nor a pair.
    const std::vector<TokenizerCase> cases{
        {"not JSON", "{\"model\": ", "not a JSON object"},
        {"no merges", R"({"model":{"type":"BPE","vocab":{}}})", "no merge list"},
        {"three pieces", publishedTokenizer(R"([["a", "b", "c"]])"), "merge 0 is not two pieces"},
        {"a piece with a space", publishedTokenizer(R"([["a", "b"], ["a b", "c"]])"), "merge 1 is not two"},
        {"an empty piece", publishedTokenizer(R"([["", "b"]])"), "merge 0 is not two"},
        {"a number", publishedTokenizer("[7]"), "merge 0 is neither a pair nor a string"},
    };
    // The graphs and the vocabulary are published once; the loop replaces only the tokenizer and
    // its size.
    publish(publishedTokenizer());
    for (const TokenizerCase& c : cases) {
        SCOPED_TRACE(c.name);
        hub_.replaceFile(tokenizerRepo, "tokenizer.json", c.text, tokenizerRevision);
        servedTokenizerBytes(c.text);
        try {
            download();
            ADD_FAILURE() << "a malformed tokenizer was taken";
        } catch (const platform::Error& error) {
            const std::string said = error.what();
            // The message has to name the file at fault as well as the problem, since several
            // files are fetched in one download.
            EXPECT_NE(said.find("tokenizer.published.json"), std::string::npos) << said;
            EXPECT_NE(said.find(c.problem), std::string::npos) << said;
        }
        const std::vector<std::string> left = filesBelow(folder());
        // Neither form of the tokenizer may remain: a leftover tokenizer.json could be loaded, and
        // a leftover published file could be taken for a finished download in the next round.
        EXPECT_EQ(std::ranges::count(left, "tokenizer.json"), 0);
        EXPECT_EQ(std::ranges::count(left, "tokenizer.published.json"), 0);
    }
    // Uses the folder the failed rounds left behind, which shows that it recovers without being
    // emptied by hand.
    hub_.replaceFile(tokenizerRepo, "tokenizer.json", publishedTokenizer(), tokenizerRevision);
    servedTokenizerBytes(publishedTokenizer());
    download();
    EXPECT_TRUE(fs::exists(folder() / "tokenizer.json"));
}

} // namespace
} // namespace sonqua
