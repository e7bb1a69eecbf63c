#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"
#include "Sonqua/TTS/Shared/KokoroAneError.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

const std::string repository = "Ravensk/kokoro-82m-coreml";

// The JSON form of a voice whose rows all hold `columns` copies of the row number.
std::string voiceJSON(int columns = 256) {
    std::string json = "{";
    for (int row = 1; row <= 510; ++row) {
        json += (row == 1 ? "\"" : ",\"") + std::to_string(row) + "\":[";
        for (int column = 0; column < columns; ++column) {
            json += (column == 0 ? "" : ",") + std::to_string(row);
        }
        json += "]";
    }
    return json + "}";
}

class KokoroAneResourceDownloaderTest : public ::testing::Test {
protected:
    KokoroAneResourceDownloaderTest() {
        AppLogger::setMirrorsToConsole(false);
        environment_.set("REGISTRY_URL", hub_.baseURL());
        environment_.set("HOME", home_.path().string());
        environment_.unset("MODEL_REGISTRY_URL");
    }
    ~KokoroAneResourceDownloaderTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    std::filesystem::path repo(KokoroAneVariant variant) const {
        return KokoroAneResourceDownloader::repositoryDirectory(variant, home_.path() / "models");
    }
    KokoroAneError failure(std::string_view name, KokoroAneVariant variant) const {
        try {
            KokoroAneResourceDownloader::ensureVoicePack(name, repo(variant), variant);
        } catch (const KokoroAneError& error) {
            return error;
        }
        ADD_FAILURE() << name;
        return KokoroAneError::downloadFailed("");
    }

    tamsel::testing::LoopbackHubServer hub_;
    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::ScopedEnvironment environment_;
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

TEST_F(KokoroAneResourceDownloaderTest, RepositoryFoldersLieUnderTheGivenDirectoryOrTheCache) {
    EXPECT_EQ(repo(KokoroAneVariant::mandarin), home_.path() / "models" / "kokoro-82m-coreml/ANE-zh");
    EXPECT_EQ(repo(KokoroAneVariant::french), home_.path() / "models" / "kokoro-82m-coreml/ANE");
    EXPECT_EQ(KokoroAneResourceDownloader::repositoryDirectory(KokoroAneVariant::japanese, std::nullopt),
              home_.path() / ".cache/sonqua/Models/kokoro-82m-coreml/ANE-ja");
}

TEST_F(KokoroAneResourceDownloaderTest, NamesAreReducedToLettersDigitsAndUnderscores) {
    const std::string raw(522240, 'r');
    hub_.addFile(repository, "ANE/af_heart.bin", raw);
    hub_.addFile(repository, "ANE/x.bin", raw);
    const std::filesystem::path english = repo(KokoroAneVariant::english);
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("af_heart!", english, KokoroAneVariant::english),
              english / "af_heart.bin");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("../x", english, KokoroAneVariant::english),
              english / "x.bin");
    EXPECT_EQ(tamsel::testing::readFile(english / "x.bin"), raw);
    const KokoroAneError invalid = failure("!!!", KokoroAneVariant::english);
    EXPECT_EQ(invalid.errorDescription(), "KokoroAne download failed: Invalid voice name: !!!");
}

TEST_F(KokoroAneResourceDownloaderTest, AnExistingFileIsReturnedWithoutARequest) {
    const std::filesystem::path japanese = repo(KokoroAneVariant::japanese);
    std::filesystem::create_directories(japanese / "voices");
    tamsel::testing::writeFile(japanese / "voices/jf_alpha.bin", "short");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("jf_alpha", japanese, KokoroAneVariant::japanese),
              japanese / "voices/jf_alpha.bin");
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(KokoroAneResourceDownloaderTest, AWrongSizedRawFormFallsBackToTheJSONFormForEnglishOnly) {
    hub_.addFile(repository, "ANE/af_bella.bin", std::string(522239, 'r'));
    hub_.addFile(repository, "voices/af_bella.json", voiceJSON());
    const std::filesystem::path english = repo(KokoroAneVariant::english);
    const std::filesystem::path stored =
        KokoroAneResourceDownloader::ensureVoicePack("af_bella", english, KokoroAneVariant::english);
    EXPECT_EQ(std::filesystem::file_size(stored), 522240u);
    EXPECT_EQ(KokoroAneVoicePack::load(stored).slice(3).styleS, std::vector<float>(128, 3.0f));

    hub_.addFile(repository, "ANE-zh/voices/zf_002.bin", std::string(522239, 'r'));
    hub_.addFile(repository, "voices/zf_002.json", voiceJSON());
    const KokoroAneError mandarin = failure("zf_002", KokoroAneVariant::mandarin);
    EXPECT_EQ(mandarin.errorCase(), KokoroAneError::Case::voiceNotFound);
    EXPECT_EQ(mandarin.available().size(), 103u);
    EXPECT_TRUE(
        hub_.requestsFor(tamsel::testing::LoopbackHubServer::resolvePath(repository, "voices/zf_002.json"))
            .empty());
    EXPECT_FALSE(std::filesystem::exists(repo(KokoroAneVariant::mandarin) / "voices/zf_002.bin"));

    hub_.addFile(repository, "voices/af_nicole.json", voiceJSON(255));
    const KokoroAneError shortRow = failure("af_nicole", KokoroAneVariant::english);
    EXPECT_EQ(shortRow.errorCase(), KokoroAneError::Case::voiceNotFound);
    EXPECT_EQ(shortRow.message(), "af_nicole");
    EXPECT_FALSE(std::filesystem::exists(english / "af_nicole.bin"));
}

TEST_F(KokoroAneResourceDownloaderTest, ModelsPresentAndMarkedNeedNoRequestAndAMissingVoiceIsDownloaded) {
    const std::filesystem::path spanish = repo(KokoroAneVariant::spanish);
    for (const std::string& name : ModelNames::KokoroAne::requiredCoreMLModels()) {
        std::filesystem::create_directories(spanish / name);
        tamsel::testing::writeFile(spanish / name / "model.mil", "[FlexibleShapeInformation = \"{}\"]");
    }
    tamsel::testing::writeFile(spanish / "vocab.json", "{}");
    tamsel::testing::writeFile(spanish / "af_heart.bin", "voice");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::spanish, home_.path() / "models"),
              spanish);
    EXPECT_TRUE(hub_.requests().empty());

    // Spanish looks for English's default voice, and fetches it with the repository when it is missing.
    std::filesystem::remove(spanish / "af_heart.bin");
    for (const std::string& name : ModelNames::KokoroAne::requiredCoreMLModels()) {
        hub_.addFile(repository, "ANE/" + name + "/model.mil", "[FlexibleShapeInformation = \"{}\"]");
    }
    hub_.addFile(repository, "ANE/vocab.json", "{}");
    hub_.addFile(repository, "ANE/af_heart.bin", "fetched voice");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::spanish, home_.path() / "models"),
              spanish);
    EXPECT_EQ(tamsel::testing::readFile(spanish / "af_heart.bin"), "fetched voice");
}

} // namespace
} // namespace sonqua
