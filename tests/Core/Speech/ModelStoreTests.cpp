/*
 * Checks which repository revisions and files the app's models come from, and that a second
 * preparation is served from disk. The fetching tests publish scripted models on the loopback hub
 * at the pinned revision, run the store's own loader, then compare the hub's request count before
 * and after a repeat. The revision table belongs to the registry and not to a fixture, so it
 * outlives a test and a test that changes it has to put it back.
 */
#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngine.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "tests/Core/Speech/EngineTestSupport.h"
#include "tests/Support/ScriptedCtcModels.h"

namespace tamsel {
namespace {

using testing::EngineHubTest;
using testing::LoopbackHubServer;

class ModelStoreTest : public EngineHubTest {};

TEST_F(ModelStoreTest, PinsTheFourRepositoriesAsTheWholeRevisionTable) {
    const std::map<std::string, std::string> pins{
        {"Ravensk/parakeet-ultra-coreml", "95eaa59a39d4394f047a4dc5cce480388a60d1b6"},
        {"Ravensk/silero-vad-coreml", "b419383c55c110e2c9271fa6ee0ea83d03c70d96"},
        {"Ravensk/nemotron-3-diarization-coreml", "25a90f97f254428d4b30374b76af9c74fdee8327"},
        {"Ravensk/parakeet-ctc-110m-coreml", "accdafd8cf8a2ff1cabe3c11e54416b405d409aa"},
    };
    EXPECT_EQ(ModelStore::revisionPins(), pins);
    // Installed by the first user, never twice: a later configure() leaves the table alone.
    EXPECT_EQ(sonqua::ModelRegistry::revisionOverrides(), pins);
    // Emptying the table makes a second installation visible: had configure() written the pins
    // again, the table would not stay empty.
    sonqua::ModelRegistry::setRevisionOverrides({});
    ModelStore::configure();
    EXPECT_TRUE(sonqua::ModelRegistry::revisionOverrides().empty());
    // Since configure() does not install twice, the pins must be restored by hand for tests that
    // run later in the same process.
    sonqua::ModelRegistry::setRevisionOverrides(pins);
}

TEST_F(ModelStoreTest, NamesTheFilesEachLoaderNeeds) {
    // The whole set is compared, so a file added to or dropped from a loader's needs has to be
    // changed here too.
    EXPECT_EQ(ModelStore::speechRequiredFiles(),
              (std::set<std::string>{"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc",
                                     "JointDecisionv3.mlmodelc", "parakeet_vocab.json"}));
    EXPECT_EQ(ModelStore::vocabularyRequiredFiles(),
              (std::set<std::string>{"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc", "vocab.json",
                                     "tokenizer.json"}));
}

TEST_F(ModelStoreTest, TheSpeechFilesAreFetchedAtTheirPinAndThenLoadFromTheCache) {
    publishSpeechModels();
    std::vector<double> fractions;
    const std::filesystem::path folder =
        ModelStore::prepareSpeechCache(modelsRoot(), [&](const sonqua::DownloadProgress& progress) {
            // Fractions are gathered during the call and checked after it, both the last one and
            // the largest, since a value above 1 could be followed by a final 1.
            fractions.push_back(progress.fractionCompleted);
        }).folder;
    EXPECT_EQ(folder, modelsRoot() / sonqua::Repo(sonqua::Repo::parakeetUltra).folderName());
    EXPECT_TRUE(std::filesystem::exists(folder / "JointDecisionv3.mlmodelc"));
    EXPECT_TRUE(std::filesystem::exists(folder / "parakeet_vocab.json"));
    EXPECT_GE(listings(testing::speechRepo, ModelStore::speechRevision), 1u);
    // No listing at "main" shows that the pin replaced the default branch, not that it was asked
    // for in addition.
    EXPECT_EQ(listings(testing::speechRepo, "main"), 0u);
    // The download is the whole of the preparation: it ends at 1, never beyond.
    ASSERT_FALSE(fractions.empty());
    EXPECT_DOUBLE_EQ(fractions.back(), 1.0);
    EXPECT_LE(*std::max_element(fractions.begin(), fractions.end()), 1.0);

    // An equal request count means the second call did not contact the hub at all, not even for a
    // listing.
    const std::size_t requests = hub_.requests().size();
    EXPECT_EQ(ModelStore::prepareSpeechCache(modelsRoot(), {}).folder, folder);
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(ModelStoreTest, TheVocabularyModelsAreFetchedAtTheirPinAndThenLoadFromTheCache) {
    testing::ScriptedCtcModels ctc;
    const std::string revision(ModelStore::vocabularyRevision);
    for (const char* bundle : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}) {
        hub_.addFolder(testing::vocabularyRepo, bundle, ctc.folder() / bundle, revision);
    }
    hub_.addFile(testing::vocabularyRepo, "vocab.json", R"({"0": "\u2581a", "1": "b"})", {}, revision);
    hub_.addFile(testing::vocabularyRepo, "tokenizer.json", "{}", {}, revision);

    // This loader takes no folder, so it is the fixture's isolated home that keeps the download
    // apart from a real model cache.
    const sonqua::CtcModels models = ModelStore::loadVocabularyModels();
    EXPECT_TRUE(models.melSpectrogram && models.encoder);
    EXPECT_EQ(models.vocabulary.size(), 2u);
    EXPECT_EQ(models.variant, sonqua::CtcModelVariant::ctc110m);
    EXPECT_TRUE(
        std::filesystem::exists(sonqua::CtcModels::defaultCacheDirectory(models.variant) / "tokenizer.json"));
    EXPECT_GE(listings(testing::vocabularyRepo, ModelStore::vocabularyRevision), 1u);

    const std::size_t requests = hub_.requests().size();
    EXPECT_EQ(ModelStore::loadVocabularyModels().vocabulary.size(), 2u);
    EXPECT_EQ(hub_.requests().size(), requests);
}

// Uses no fixture, so nothing but the engine's constructor can have installed the pins when the
// test has a process to itself.
TEST(ModelStoreEngineTest, CreatingTheRecognizerBackedEngineAppliesThePins) {
    // Run alone (as ctest runs every test), the engine is the first user of the pins.
    const SpeechEngine engine;
    EXPECT_EQ(sonqua::ModelRegistry::revisionOverrides(), ModelStore::revisionPins());
}

} // namespace
} // namespace tamsel
