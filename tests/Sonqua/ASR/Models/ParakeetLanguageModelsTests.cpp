/*
 * Checks the language model set template through small compile-time descriptions that share one
 * repository, one cache folder and one vocabulary file name. The fixture publishes loadable
 * bundles on a loopback hub, and the tests then drive modelsExist, load, download and
 * downloadAndLoad against the cache folder. Results are judged by the files on disk, the encoder
 * picked, the log lines and, where no transfer is allowed, the hub's request count. Offline mode
 * outlives a single test, so the fixture switches it off again at the end.
 */
#include "Sonqua/ASR/Models/ParakeetLanguageModels.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/Recognition/AsrModelsError.h"
#include "tests/Sonqua/ASR/Models/ModelFolders.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::fillFolder;
using tamsel::testing::publish;

// Two sets published in the Japanese repository: one with a joint model and two encoders, one
// with neither.
struct TwoEncoders {
    // Load hands this value on unchanged as blankId; it is not worked out from the vocabulary,
    // which has three tokens in these tests.
    static constexpr std::int64_t blankId = 3072;
    static constexpr Repo repo = Repo::parakeetJa;
    static constexpr std::string_view languageName = "Japanese";
    static constexpr std::string_view loggerCategory = "JapaneseModels";
    static constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
    static constexpr std::string_view encoderFile = "EncoderInt8.mlmodelc";
    static constexpr std::string_view decoderFile = "Decoder.mlmodelc";
    static constexpr std::string_view vocabularyFile = "tokens.json";
    static constexpr std::optional<std::string_view> jointFile = "Joint.mlmodelc";
    static constexpr bool supportsInt8Encoder = true;
    static constexpr std::optional<std::string_view> fp32EncoderFile = "EncoderFp32.mlmodelc";
};

// Shares its repository and file names with TwoEncoders, so both sets can be checked against the
// same folder. It names no joint, so a missing Joint.mlmodelc does not make it incomplete, and
// EncoderInt8.mlmodelc is the only encoder that counts.
struct OneEncoder {
    static constexpr std::int64_t blankId = 1024;
    static constexpr Repo repo = Repo::parakeetJa;
    static constexpr std::string_view languageName = "Plain";
    static constexpr std::string_view loggerCategory = "PlainModels";
    static constexpr std::string_view preprocessorFile = "Preprocessor.mlmodelc";
    static constexpr std::string_view encoderFile = "EncoderInt8.mlmodelc";
    static constexpr std::string_view decoderFile = "Decoder.mlmodelc";
    static constexpr std::string_view vocabularyFile = "tokens.json";
    static constexpr std::optional<std::string_view> jointFile = std::nullopt;
    static constexpr bool supportsInt8Encoder = false;
    static constexpr std::optional<std::string_view> fp32EncoderFile = std::nullopt;
};

// Like OneEncoder, but offering an int8 encoder without naming a full-precision one.
struct Int8Only : OneEncoder {
    // Hides the inherited constant. The other members still come from OneEncoder, the logger
    // category among them, so this set logs under PlainModels.
    static constexpr bool supportsInt8Encoder = true;
};

static_assert(ParakeetLanguageModelConfig<TwoEncoders>);

using Japanese = ParakeetLanguageModels<TwoEncoders>;
using Plain = ParakeetLanguageModels<OneEncoder>;

const std::set<std::string> allFiles{"Preprocessor.mlmodelc", "EncoderInt8.mlmodelc", "EncoderFp32.mlmodelc",
                                     "Decoder.mlmodelc", "Joint.mlmodelc"};

// What the hub itself requires of the repository, whatever the description lists.
std::set<std::string> withRepositoryFiles(std::set<std::string> files) {
    const auto required = ModelNames::getRequiredModelNames(Repo::parakeetJa, std::nullopt);
    files.insert(required.begin(), required.end());
    return files;
}

class ParakeetLanguageModelsTest : public tamsel::testing::HubTest {
protected:
    ParakeetLanguageModelsTest() {
        // Both encoders are on offer, so one that is absent after a download was left out by
        // choice and not for want of it on the hub.
        publish(hub_, "Ravensk/parakeet-0.6b-ja-coreml", withRepositoryFiles(allFiles), "tokens.json");
    }
    // Runs even when a failed assertion ends the test early. Offline mode is set through a static
    // call, so leaving it on would keep later tests in the same process from reaching the hub.
    ~ParakeetLanguageModelsTest() override { ModelHub::setOfflineMode(false); }

    fs::path folder() const { return modelsRoot() / "parakeet-ja"; }
    std::vector<std::string> lines(const std::string& category) const { return logLines(category); }
    bool logged(const std::string& category, const std::string& line) const {
        const auto all = logLines(category);
        return std::find(all.begin(), all.end(), line) != all.end();
    }
};

TEST_F(ParakeetLanguageModelsTest, CompletenessNeedsTheVocabularyAndEitherEncoder) {
    struct Case {
        const char* name;
        std::set<std::string> files;
        bool withVocabulary;
        bool japanese;
        bool plain;
    };
    // The two sets disagree in two rows. With only EncoderFp32.mlmodelc the Japanese set is
    // complete, since either encoder will do, but the plain one is not. Without the joint it is
    // the other way round.
    const std::vector<Case> cases{
        {"everything", allFiles, true, true, true},
        {"no vocabulary", allFiles, false, false, false},
        {"full-precision encoder only",
         {"Preprocessor.mlmodelc", "EncoderFp32.mlmodelc", "Decoder.mlmodelc", "Joint.mlmodelc"},
         true,
         true,
         false},
        {"no encoder", {"Preprocessor.mlmodelc", "Decoder.mlmodelc", "Joint.mlmodelc"}, true, false, false},
        {"no joint",
         {"Preprocessor.mlmodelc", "EncoderInt8.mlmodelc", "Decoder.mlmodelc"},
         true,
         false,
         true},
    };
    for (const Case& c : cases) {
        // Files of the previous case would otherwise count for this one: the row without an
        // encoder would still find EncoderFp32.mlmodelc.
        fs::remove_all(folder());
        fillFolder(folder(), c.files, c.withVocabulary ? "tokens.json" : "");
        EXPECT_EQ(Japanese::modelsExist(folder()), c.japanese) << c.name;
        EXPECT_EQ(Plain::modelsExist(folder()), c.plain) << c.name;
    }
}

TEST_F(ParakeetLanguageModelsTest, LoadingTakesTheChosenEncoderAndTheJointWhenThereIsOne) {
    // The test has put nothing in the folder, so load has to fetch from the hub first. The false
    // asks for the full-precision encoder, and the nullopt leaves the configuration at its
    // default.
    const Japanese japanese = Japanese::load(folder(), false, std::nullopt, {}, context());
    EXPECT_TRUE(japanese.joint);
    EXPECT_EQ(japanese.encoder->url().filename(), "EncoderFp32.mlmodelc");
    EXPECT_EQ(japanese.blankId, 3072);
    EXPECT_EQ(japanese.vocabulary.size(), 3u);
    EXPECT_EQ(japanese.configuration, Japanese::defaultConfiguration());
    EXPECT_EQ(lines("JapaneseModels"),
              (std::vector<std::string>{
                  "Loading Japanese models from: " + folder().string(),
                  "Loaded preprocessor, encoder (fp32), decoder, and joint",
                  "Loaded Japanese vocabulary with 3 tokens from " + (folder() / "tokens.json").string(),
                  "Successfully loaded Japanese models with 3 tokens",
              }));

    const Plain plain = Plain::load(folder(), false, std::nullopt, {}, context());
    EXPECT_FALSE(plain.joint);
    EXPECT_EQ(plain.encoder->url().filename(), "EncoderInt8.mlmodelc");
    EXPECT_TRUE(logged("PlainModels", "Loaded preprocessor, encoder (default), decoder"));

    // An int8 set without a full-precision encoder loads its one encoder under the fp32 label.
    const auto int8Only =
        ParakeetLanguageModels<Int8Only>::load(folder(), false, std::nullopt, {}, context());
    EXPECT_EQ(int8Only.encoder->url().filename(), "EncoderInt8.mlmodelc");
    // The Plain load logged its encoder as default, so this line in the shared category comes from
    // the Int8Only load.
    EXPECT_TRUE(logged("PlainModels", "Loaded preprocessor, encoder (fp32), decoder"));
}

TEST_F(ParakeetLanguageModelsTest, VocabularyFormsAndFailures) {
    fillFolder(folder(), withRepositoryFiles(allFiles), "");
    // Keeps load from fetching the published tokens.json when the last case takes the file away.
    ModelHub::setOfflineMode(true);
    // Gives the token count on success and the error text on failure, so one string comparison
    // covers both. Empty text means no file at all, not an empty file.
    const auto loadWith = [&](const std::string& text) -> std::string {
        if (text.empty())
            fs::remove(folder() / "tokens.json");
        else
            std::ofstream(folder() / "tokens.json") << text;
        try {
            return std::to_string(Plain::load(folder(), true, std::nullopt, {}, context()).vocabulary.size());
        } catch (const AsrModelsError& error) {
            return error.what();
        }
    };
    EXPECT_EQ(loadWith(R"(["a", "b"])"), "2");
    // The key "x" is not a number, so its entry is dropped and one token remains.
    EXPECT_EQ(loadWith(R"({"0": "a", "x": "b"})"), "1");
    EXPECT_EQ(loadWith("42"),
              "Failed to load ASR models: Failed to parse vocab.json - expected array or dictionary format");
    EXPECT_EQ(loadWith("{ not json"),
              "Failed to load ASR models: Failed to parse vocab.json - expected array or dictionary format");
    // The error names the file that was looked for.
    EXPECT_EQ(loadWith(""), "ASR model 'tokens.json' not found at: " + (folder() / "tokens.json").string());
}

TEST_F(ParakeetLanguageModelsTest, DownloadingFetchesTheChosenFilesAndForceStartsAfresh) {
    // The three flags ask for the int8 encoder, for both encoders and for force, in that order.
    EXPECT_EQ(Japanese::download(folder(), true, false, false, {}, context()), folder());
    EXPECT_TRUE(fs::exists(folder() / "EncoderInt8.mlmodelc"));
    EXPECT_FALSE(fs::exists(folder() / "EncoderFp32.mlmodelc"));
    EXPECT_TRUE(fs::exists(folder() / "tokens.json"));
    EXPECT_TRUE(logged("JapaneseModels", "Successfully downloaded Japanese models"));

    // Complete without force: no network.
    const auto requests = hub_.requests().size();
    // EncoderFp32.mlmodelc is still absent, yet asking for both encoders fetches nothing: one
    // encoder is enough for the folder to count as complete.
    EXPECT_EQ(Japanese::download(folder(), true, true, false, {}, context()), folder());
    EXPECT_EQ(hub_.requests().size(), requests);
    EXPECT_TRUE(logged("JapaneseModels", "Japanese models already present at: " + folder().string()));

    // Force removes the folder and fetches again, both encoders this time.
    std::ofstream(folder() / "stray.bin") << "x";
    Japanese::download(folder(), true, true, true, {}, context());
    EXPECT_FALSE(fs::exists(folder() / "stray.bin"));
    EXPECT_TRUE(fs::exists(folder() / "EncoderFp32.mlmodelc"));
}

TEST_F(ParakeetLanguageModelsTest, AForcedDownloadLeavesACallersOtherFolderAlone) {
    const fs::path custom = modelsRoot() / "custom";
    fs::create_directories(custom);
    std::ofstream(custom / "keep.txt") << "x";
    // The files go to the repository's own folder beside custom. If force deleted the path passed
    // in, the caller's keep.txt would go with it.
    Plain::download(custom, true, false, true, {}, context());
    EXPECT_TRUE(fs::exists(custom / "keep.txt"));
    EXPECT_TRUE(fs::exists(folder() / "Decoder.mlmodelc"));
}

TEST_F(ParakeetLanguageModelsTest, DownloadAndLoadNeverForces) {
    fillFolder(folder(), withRepositoryFiles(allFiles), "tokens.json");
    // Serves as a marker: a forced download would remove the folder and this file with it.
    std::ofstream(folder() / "stray.bin") << "x";
    const Japanese japanese = Japanese::downloadAndLoad(folder(), true, std::nullopt, {}, context());
    EXPECT_EQ(japanese.encoder->url().filename(), "EncoderInt8.mlmodelc");
    EXPECT_TRUE(fs::exists(folder() / "stray.bin"));
    EXPECT_TRUE(logged("JapaneseModels", "Japanese models already present at: " + folder().string()));
}

} // namespace
} // namespace sonqua
