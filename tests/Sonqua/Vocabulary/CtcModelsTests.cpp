/*
 * Checks how the CTC models and their vocabulary are found, downloaded and loaded, against a test
 * hub that publishes the same scripted files under both repositories. A download returns at once
 * when the folder is complete and otherwise goes through the hub; a load then reads both models
 * and the vocabulary, while a direct load works from a local folder. Results are judged by the
 * files on disk, the hub's requests and the log lines. The lines pile up over a test, so some
 * checks look at the last ones or at those after a saved count.
 */
#include "Sonqua/Vocabulary/CtcModels.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Platform/ML/ModelError.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedCtcModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::readFile;
using tamsel::testing::writeFile;

// The part after the slash is also the name of the folder the hub fills, which workFolder() and
// localCopy() spell out again; the names have to change together.
const std::string ctc110mRepo = "Ravensk/parakeet-ctc-110m-coreml";
const std::string ctc06bRepo = "Ravensk/parakeet-ctc-0.6b-coreml";

// The scripted pair and its vocabulary, published on the hub for both variants, with a home of the
// test's own so that the default folders are private to it.
class CtcModelsTest : public tamsel::testing::HubTest {
protected:
    // The members are built before this body runs, so models_ has already written the bundles and
    // the vocabulary that are published here.
    CtcModelsTest() {
        for (const std::string& repo : {ctc110mRepo, ctc06bRepo}) {
            for (const char* bundle : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}) {
                hub_.addFolder(repo, bundle, models_.folder() / bundle);
            }
            hub_.addFile(repo, "vocab.json", readFile(models_.folder() / "vocab.json"));
        }
    }

    // Where the hub puts the 110M repository when it is asked for a folder directly under
    // modelsRoot().
    fs::path workFolder() const { return modelsRoot() / "parakeet-ctc-110m-coreml"; }
    std::vector<std::string> ctcLines() const { return logLines("CtcModels"); }
    // The hub's load lines, one per model it loaded.
    std::vector<std::string> hubLoads() const {
        std::vector<std::string> loads;
        for (const std::string& line : logLines("DownloadUtils")) {
            if (line.starts_with("Compiled model ")) {
                // Cuts the line before " in ", so that what follows the model's name does not
                // enter the comparison.
                loads.push_back(line.substr(0, line.find(" in ")));
            }
        }
        return loads;
    }
    // A folder holding copies of the scripted bundles, with or without the vocabulary.
    fs::path localCopy(bool withVocabulary) const {
        // Named after the repository on purpose: a download fills the folder of that name beside
        // the one it is given, and with equal names the two are the same folder.
        const fs::path folder = local_.path() / "parakeet-ctc-110m-coreml";
        fs::create_directories(folder);
        for (const char* bundle : {"MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc"}) {
            // The bundles are folders, hence the recursive copy. Existing files are not
            // overwritten but raise an error, so a test can call localCopy() only once.
            fs::copy(models_.folder() / bundle, folder / bundle, fs::copy_options::recursive);
        }
        if (withVocabulary) {
            fs::copy(models_.folder() / "vocab.json", folder / "vocab.json");
        }
        return folder;
    }

    // The default cache folder lies under this home's data folder, which is what TheVariants
    // compares against.
    tamsel::testing::IsolatedHome home_;
    tamsel::testing::ScriptedCtcModels models_;
    tamsel::testing::TemporaryDirectory local_;
};

TEST_F(CtcModelsTest, TheVariants) {
    struct Case {
        CtcModelVariant variant;
        std::string rawValue;
        std::string displayName;
        std::string repo;
        std::string folder;
    };
    const Case cases[] = {
        {CtcModelVariant::ctc110m, "ctc110m", "Parakeet CTC 110M (hybrid)", ctc110mRepo,
         "parakeet-ctc-110m-coreml"},
        {CtcModelVariant::ctc06b, "ctc06b", "Parakeet CTC 0.6B (pure)", ctc06bRepo,
         "parakeet-ctc-0.6b-coreml"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.variant.rawValue(), c.rawValue);
        EXPECT_EQ(c.variant.displayName(), c.displayName);
        EXPECT_EQ(c.variant.repo().rawValue(), c.repo);
        EXPECT_EQ(c.variant.repo().folderName(), c.folder);
        EXPECT_EQ(CtcModelVariant::fromRawValue(c.rawValue), c.variant);
        EXPECT_EQ(CtcModels::defaultCacheDirectory(c.variant),
                  home_.dataHome() / "Sonqua" / "Models" / c.folder);
    }
    // Raw values are matched exactly, case included; an unknown one gives no variant and no error.
    EXPECT_EQ(CtcModelVariant::fromRawValue("CTC110M"), std::nullopt);
    EXPECT_EQ(
        std::vector<CtcModelVariant>(CtcModelVariant::allCases().begin(), CtcModelVariant::allCases().end()),
        (std::vector<CtcModelVariant>{CtcModelVariant::ctc110m, CtcModelVariant::ctc06b}));
    EXPECT_EQ(CtcModels::defaultConfiguration().computeUnits, platform::ComputeUnits::cpuAndNeuralEngine);
    EXPECT_TRUE(CtcModels::defaultConfiguration().allowLowPrecisionAccumulationOnGPU);
}

TEST_F(CtcModelsTest, BothModelsWithoutTheVocabularyAreNotAFolderOfModels) {
    const fs::path folder = localCopy(false);
    // The vocabulary counts as part of the set: both bundles are in place and the folder is still
    // incomplete.
    EXPECT_FALSE(CtcModels::modelsExist(folder));
    // A try block instead of EXPECT_THROW, because the case, detail and location of the error are
    // checked too.
    try {
        CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
        FAIL() << "loaded without vocab.json";
    } catch (const AsrModelsError& error) {
        EXPECT_EQ(error.errorCase(), AsrModelsError::Case::modelNotFound);
        EXPECT_EQ(error.detail(), "vocab.json");
        EXPECT_EQ(error.location(), folder / "vocab.json");
        EXPECT_EQ(std::string(error.what()),
                  "ASR model 'vocab.json' not found at: " + (folder / "vocab.json").string());
    }
    // The mel model had already been loaded when the error came: the vocabulary is read after the
    // models.
    EXPECT_EQ(std::ranges::count(ctcLines(), "Loaded MelSpectrogram directly from: " +
                                                 (folder / "MelSpectrogram.mlmodelc").string()),
              1);
    // A direct load asks the hub for nothing, even when a file is missing.
    EXPECT_TRUE(hub_.requests().empty());

    // So a download asks the hub, which finds the models in place.
    CtcModels::download(folder, CtcModelVariant::ctc110m, false, context());
    EXPECT_EQ(hubLoads(), (std::vector<std::string>{"Compiled model MelSpectrogram.mlmodelc",
                                                    "Compiled model AudioEncoder.mlmodelc"}));
}

TEST_F(CtcModelsTest, TheVocabularyKeysAreDecimalIds) {
    const fs::path folder = local_.path();
    struct Case {
        std::string document;
        std::map<int, std::string> vocabulary;
    };
    // A sign is accepted, so "+1" becomes 1 and "-2" stays negative. Words, the empty key, "1.0"
    // and 99999999999, which exceeds the largest 32-bit int, 2147483647, are skipped without
    // losing the other entries. A value that is not a string is treated differently: in the last
    // case the 2 empties the whole vocabulary, "a" included.
    const Case cases[] = {
        {R"({"0": "a", "+1": "b", "-2": "c", "word": "d", "": "e", "1.0": "f", "99999999999": "g"})",
         {{0, "a"}, {1, "b"}, {-2, "c"}}},
        // Not an object of strings: an empty vocabulary, no error.
        {R"(["a", "b"])", {}},
        {R"({"0": "a", "1": 2})", {}},
    };
    for (const Case& c : cases) {
        writeFile(folder / "vocab.json", c.document);
        EXPECT_EQ(CtcModels::loadVocabulary(folder), c.vocabulary) << c.document;
    }
    // The last case above gave an empty vocabulary, and its line still reports the count, 0.
    EXPECT_EQ(ctcLines().back(),
              "Loaded CTC vocabulary with 0 tokens from " + (folder / "vocab.json").string());
    // Text that is not JSON at all does raise the parser's error, unlike valid JSON of the wrong
    // shape.
    writeFile(folder / "vocab.json", "{ not json");
    EXPECT_THROW(CtcModels::loadVocabulary(folder), nlohmann::json::exception);
}

TEST_F(CtcModelsTest, ADownloadWithoutAFolderFillsTheDefaultOne) {
    const fs::path folder = CtcModels::defaultCacheDirectory(CtcModelVariant::ctc06b);
    // Without a folder the variant alone decides the place, and the call returns the folder it
    // chose.
    EXPECT_EQ(CtcModels::download(std::nullopt, CtcModelVariant::ctc06b, false, context()), folder);
    EXPECT_TRUE(CtcModels::modelsExist(folder));
    EXPECT_EQ(ctcLines(), (std::vector<std::string>{
                              "Preparing CTC models (Parakeet CTC 0.6B (pure)) at: " + folder.string(),
                              "Successfully downloaded CTC models (Parakeet CTC 0.6B (pure))",
                          }));
    // Present now: returned at once.
    const std::size_t requests = hub_.requests().size();
    CtcModels::download(std::nullopt, CtcModelVariant::ctc06b, false, context());
    EXPECT_EQ(ctcLines().back(), "CTC models already present at: " + folder.string());
    // An unchanged request count shows that the second call did not ask the hub even for a file
    // list.
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(CtcModelsTest, AForcedDownloadFetchesBothModelsAgainFromAnEmptyWorkFolder) {
    CtcModels::download(workFolder(), CtcModelVariant::ctc110m, false, context());
    // A file the hub does not know: it can disappear only if the folder is emptied, not if the
    // models are merely written over.
    writeFile(workFolder() / "stray.bin", "x");
    // The first download logged its loads as well, so only the lines after this count belong to
    // the forced one.
    const std::size_t loadsBefore = hubLoads().size();
    EXPECT_EQ(CtcModels::download(workFolder(), CtcModelVariant::ctc110m, true, context()), workFolder());
    EXPECT_FALSE(fs::exists(workFolder() / "stray.bin"));
    EXPECT_TRUE(CtcModels::modelsExist(workFolder()));
    // One model per hub call, the mel model first.
    const std::vector<std::string> loads = hubLoads();
    EXPECT_EQ(std::vector<std::string>(loads.begin() + static_cast<std::ptrdiff_t>(loadsBefore), loads.end()),
              (std::vector<std::string>{"Compiled model MelSpectrogram.mlmodelc",
                                        "Compiled model AudioEncoder.mlmodelc"}));
}

TEST_F(CtcModelsTest, AForcedDownloadRemovesOnlyTheFolderTheHubFills) {
    // Another folder of the caller's: the hub fills its sibling named after the repository, and only
    // that sibling is removed.
    const fs::path custom = modelsRoot() / "custom";
    writeFile(custom / "keep.txt", "x");
    writeFile(workFolder() / "stray.bin", "x");
    // The call returns the folder it was given, although the models land in workFolder().
    EXPECT_EQ(CtcModels::download(custom, CtcModelVariant::ctc110m, true, context()), custom);
    EXPECT_TRUE(fs::exists(custom / "keep.txt"));
    EXPECT_FALSE(fs::exists(workFolder() / "stray.bin"));
    EXPECT_TRUE(CtcModels::modelsExist(workFolder()));
    // The vocabulary is looked for in the folder given, where the hub put none.
    EXPECT_THROW(CtcModels::load(custom, CtcModelVariant::ctc110m, context()), AsrModelsError);

    // A link in the hub's place is removed, never followed.
    tamsel::testing::TemporaryDirectory outside;
    writeFile(outside.path() / "precious.txt", "x");
    // The real folder has to go first, since a link cannot be created over an existing path.
    fs::remove_all(workFolder());
    fs::create_directory_symlink(outside.path(), workFolder());
    CtcModels::download(workFolder(), CtcModelVariant::ctc110m, true, context());
    // The link's target keeps its file, and a real folder with the models now stands where the
    // link was.
    EXPECT_TRUE(fs::exists(outside.path() / "precious.txt"));
    EXPECT_FALSE(fs::is_symlink(workFolder()));
    EXPECT_TRUE(CtcModels::modelsExist(workFolder()));
}

TEST_F(CtcModelsTest, LoadingThroughTheHubFetchesWhatIsMissing) {
    const CtcModels models = CtcModels::downloadAndLoad(workFolder(), CtcModelVariant::ctc110m, context());
    // An ASSERT, because both pointers are dereferenced right below.
    ASSERT_TRUE(models.melSpectrogram && models.encoder);
    EXPECT_EQ(models.melSpectrogram->url(), workFolder() / "MelSpectrogram.mlmodelc");
    EXPECT_EQ(models.encoder->url(), workFolder() / "AudioEncoder.mlmodelc");
    EXPECT_EQ(models.configuration, CtcModels::defaultConfiguration());
    EXPECT_EQ(models.variant, CtcModelVariant::ctc110m);
    // Five tokens and no entry for the blank: the scripted head has six classes, and the spotter
    // below gets the blank id separately.
    EXPECT_EQ(models.vocabulary.size(), 5u);
    const std::vector<std::string> lines = ctcLines();
    // The lines of the download come first, so only the last three are compared; fewer than three
    // would put end() - 3 before the beginning.
    ASSERT_GE(lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 3, lines.end()),
              (std::vector<std::string>{
                  "Loading CTC models (Parakeet CTC 110M (hybrid)) from: " + workFolder().string(),
                  "Loaded CTC vocabulary with 5 tokens from " + (workFolder() / "vocab.json").string(),
                  "Successfully loaded CTC models (Parakeet CTC 110M (hybrid)) and vocabulary",
              }));
    // The downloaded models run.
    const CtcKeywordSpotter spotter(models, models_.blankId());
    // One signalled frame is 1280 samples, slightly more than the 1276.60 of a model frame, so a
    // second, silent frame is begun.
    EXPECT_EQ(spotter.computeWithStagedModels(models_.signal({1})).totalFrames, 2);
}

TEST_F(CtcModelsTest, AModelThatDoesNotLoadDirectlyIsCompiledOnce) {
    // Declared before the environment, so that TMPDIR is restored before the folder it names is
    // deleted. The fixture's own folders were made earlier and do not enter the count below.
    tamsel::testing::TemporaryDirectory temporary;
    tamsel::testing::ScopedEnvironment environment;
    environment.set("TMPDIR", temporary.path().string());
    // Compiled models are written under TMPDIR, so the entries there count the compilations that
    // succeeded.
    const auto compiledFolders = [&] {
        return std::distance(fs::directory_iterator(temporary.path()), fs::directory_iterator());
    };
    const fs::path folder = localCopy(true);
    // Without its marker the bundle is no compiled model, but its description compiles.
    fs::remove(folder / "MelSpectrogram.mlmodelc" / "coremldata.bin");
    // The variant is the caller's word: the folder is named after the 110M repository, yet the
    // models report ctc06b.
    const CtcModels models = CtcModels::loadDirect(folder, CtcModelVariant::ctc06b);
    EXPECT_EQ(compiledFolders(), 1);
    EXPECT_EQ(models.variant, CtcModelVariant::ctc06b);
    // The mel model has no "directly" line because it came from the compiler, while the intact
    // encoder loaded as it was.
    EXPECT_EQ(ctcLines(),
              (std::vector<std::string>{
                  "Loading CTC models directly from: " + folder.string(),
                  "Direct load failed, attempting compilation...",
                  "Loaded AudioEncoder directly from: " + (folder / "AudioEncoder.mlmodelc").string(),
                  "CTC models loaded with computeUnits: cpuAndNeuralEngine",
                  "Loaded CTC vocabulary with 5 tokens from " + (folder / "vocab.json").string(),
                  "Successfully loaded CTC models directly (5 vocab tokens)",
              }));

    // Nothing to compile either: the compiler's error ends the load after one attempt.
    fs::remove(folder / "AudioEncoder.mlmodelc" / "coremldata.bin");
    fs::remove(folder / "AudioEncoder.mlmodelc" / "tamsel-model.json");
    EXPECT_THROW(CtcModels::loadDirect(folder, CtcModelVariant::ctc110m), platform::ModelError);
    // One attempt from the first load and two from the second, where the mel model is compiled
    // again and the encoder then fails.
    EXPECT_EQ(std::ranges::count(ctcLines(), "Direct load failed, attempting compilation..."), 3);
    // The second load compiled the mel model into a new folder instead of using the earlier one;
    // the failed encoder left none.
    EXPECT_EQ(compiledFolders(), 2);

    // A bundle that is absent altogether gives an AsrModelsError, not the compiler's ModelError.
    // The encoder is still unusable here, so the error also shows that the mel model is looked for
    // first.
    fs::remove_all(folder / "MelSpectrogram.mlmodelc");
    try {
        CtcModels::loadDirect(folder, CtcModelVariant::ctc110m);
        FAIL() << "loaded without a mel model";
    } catch (const AsrModelsError& error) {
        // The detail is the model's name without the extension, while the location is the full
        // bundle path.
        EXPECT_EQ(error.detail(), "MelSpectrogram");
        EXPECT_EQ(error.location(), folder / "MelSpectrogram.mlmodelc");
    }
}

} // namespace
} // namespace sonqua
