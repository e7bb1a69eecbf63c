/*
 * Runs KokoroAneManager from text or phonemes to samples for several language variants, without
 * real models. A loopback hub takes the requests, HOME points at a temporary folder, and scripted
 * stages replace the model files. Several text tests build a manager without a repository, so a
 * result shows that the front end worked alone, while a download error shows that a converter was
 * reached. Synthesis tests write the repository first and check limits, voices, WAV size and when
 * the manager becomes available.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneManager.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "Sonqua/TTS/Shared/EnglishTextNormalizer.h"
#include "tests/Support/JapaneseDictionaryFixture.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedKokoroModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedKokoroModels;

class KokoroAneManagerTest : public ::testing::Test {
protected:
    // HOME and the registry address are set before a test builds its manager, so caches and
    // downloads stay inside the fixture. The two variables that are unset could otherwise carry
    // over from the machine running the tests.
    KokoroAneManagerTest() {
        AppLogger::setMirrorsToConsole(false);
        environment_.set("REGISTRY_URL", hub_.baseURL());
        environment_.set("HOME", home_.path().string());
        environment_.unset("MODEL_REGISTRY_URL");
        environment_.unset("CI");
    }
    // Console mirroring and the operating system version outlive a single test, so both are reset
    // here; the release test changes the version.
    ~KokoroAneManagerTest() override {
        AppLogger::setMirrorsToConsole(savedMirrors_);
        KokoroAneComputeUnits::setOperatingSystemVersion({});
    }

    std::filesystem::path models() const { return home_.path() / "models"; }
    // A manager whose repository holds the scripted stages, the vocabulary and the default voices.
    std::unique_ptr<KokoroAneManager> manager(KokoroAneVariant variant, bool withRepository = true) {
        // With false the stages stay missing, which is enough for calls that only convert text.
        if (withRepository) {
            stages_.writeRepository(KokoroAneResourceDownloader::repositoryDirectory(variant, models()),
                                    variant);
        }
        return std::make_unique<KokoroAneManager>(variant, std::nullopt, models(),
                                                  KokoroAneComputeUnits::cpuOnly());
    }
    // If nothing is thrown, a test failure is recorded and a placeholder returned, so the caller's
    // own checks still run. Exceptions of other types are not caught here.
    template <class Call> KokoroAneError failure(Call call) {
        try {
            call();
        } catch (const KokoroAneError& error) {
            return error;
        }
        ADD_FAILURE() << "no KokoroAneError";
        return KokoroAneError::downloadFailed("");
    }
    std::size_t warningsOfManager(const platform::LogCapture& log) const {
        const auto entries = log.entries();
        return std::count_if(entries.begin(), entries.end(), [](const platform::LogEntry& entry) {
            return entry.category == "KokoroAneManager" && entry.message.find("BNNS") != std::string::npos;
        });
    }

    tamsel::testing::LoopbackHubServer hub_;
    tamsel::testing::TemporaryDirectory home_;
    tamsel::testing::ScopedEnvironment environment_;
    ScriptedKokoroModels stages_;
    // Initialised before the constructor body switches mirroring off, so it holds the earlier
    // setting.
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

TEST_F(KokoroAneManagerTest, JapaneseLettersAreTakenAsPhonemesAndAnythingElseGoesToTheConverter) {
    const auto japanese = manager(KokoroAneVariant::japanese, false);
    const KokoroAneManager::Frontend frontend = japanese->resolveFrontend("konnichiwa");
    EXPECT_EQ(frontend.phonemes, "konnichiwa");
    EXPECT_EQ(frontend.normalizedText, std::nullopt);
    EXPECT_TRUE(hub_.requests().empty());

    // No dictionaries are cached or on the hub: reaching the converter fails on their download.
    EXPECT_THROW(japanese->resolveFrontend("konnichiwa1"), AssetDownloader::Error);
    EXPECT_THROW(japanese->resolveFrontend(""), AssetDownloader::Error);

    // The same manager works from here on, so the failed download does not stick. With the
    // dictionaries in place, empty text reaches the converter's own check instead of failing on
    // the download.
    testing::JapaneseDictionaryFixture::tiny().write(models() / "kokoro-82m-coreml/ANE-ja/g2p");
    EXPECT_FALSE(japanese->phonemes("\u3059\u3082\u3082").empty());
    EXPECT_EQ(failure([&] { japanese->phonemes(""); }).errorDescription(),
              "KokoroAne input processing failed: Japanese G2P received empty text.");
    // IPA letters, spaces and "!" pass. A newline rules the text out, as does a no-break space on
    // its own.
    EXPECT_TRUE(KokoroAneManager::looksLikePrecomputedJapaneseIPA("ko\u0272\u0272i t\u0255i\u03b2a!"));
    EXPECT_FALSE(KokoroAneManager::looksLikePrecomputedJapaneseIPA("ko\nnichiwa"));
    EXPECT_FALSE(KokoroAneManager::looksLikePrecomputedJapaneseIPA("\u00a0"));
}

TEST_F(KokoroAneManagerTest, MandarinTextWithoutChineseCharactersIsTakenAsPhonemes) {
    const auto mandarin = manager(KokoroAneVariant::mandarin);
    const KokoroAneManager::Frontend frontend = mandarin->resolveFrontend("nihao");
    EXPECT_EQ(frontend.phonemes, "nihao");
    EXPECT_EQ(frontend.normalizedText, std::nullopt);
    // Available after resolveFrontend() alone, although this text needed no conversion; the
    // English manager in the length test starts out unavailable even with its repository written.
    EXPECT_TRUE(mandarin->isAvailable());
    // The pinyin dictionaries are not on the hub: the converter fails on their download.
    EXPECT_THROW(mandarin->resolveFrontend("\u4f60\u597d"), AssetDownloader::Error);
}

TEST_F(KokoroAneManagerTest, ASpanishResultWithoutALetterFailsQuotingTheInput) {
    const auto spanish = manager(KokoroAneVariant::spanish, false);
    EXPECT_EQ(failure([&] { spanish->phonemes("\u00a1\u00bf!"); }).errorDescription(),
              "KokoroAne input processing failed: G2P produced no phonemes for '\u00a1\u00bf!'.");
    EXPECT_EQ(KokoroAneManager::nonEmpty("\u02c8a", "x"), "\u02c8a");
}

TEST_F(KokoroAneManagerTest, FrenchWordsOfTheLexiconNeedNoModel) {
    // Has to be written before the first lookup. The path lies under HOME, hence in the temporary
    // folder, and the entry spares the test a download.
    tamsel::testing::writeFile(home_.path() / ".cache/sonqua/Models/kokoro/fr_lexicon_cache.json",
                               R"({"lower":{"bonjour":["b","\u0254","\u0292","u","\u0281"]}})");
    const auto french = manager(KokoroAneVariant::french, false);
    const KokoroAneManager::Frontend frontend = french->resolveFrontend("bonjour");
    // The converter marks the last syllable's stress.
    EXPECT_EQ(frontend.phonemes, "b\u0254\u0292\u02c8u\u0281");
    // Text that went through the converter reports its normalised form; input taken as phonemes
    // leaves this field empty.
    EXPECT_EQ(frontend.normalizedText, "bonjour");
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(KokoroAneManagerTest, PhonemesBeyond510ScalarsAreRefusedAnd510ReachTheChain) {
    const auto english = manager(KokoroAneVariant::english);
    EXPECT_FALSE(english->isAvailable());
    // Each "a" is one scalar, so 511 of them are one over the limit, and the error carries that
    // count.
    const KokoroAneError tooLong =
        failure([&] { english->synthesizeFromPhonemesDetailed(std::string(511, 'a'), std::nullopt, 1.0f); });
    EXPECT_EQ(tooLong.errorCase(), KokoroAneError::Case::phonemeSequenceTooLong);
    EXPECT_EQ(tooLong.count(), 511);

    const KokoroAneSynthesisResult result =
        english->synthesizeFromPhonemesDetailed(std::string(510, 'a'), std::nullopt, 1.0f);
    // The 510 phonemes plus two more tokens make 512.
    EXPECT_EQ(result.encoderTokens, 512);
    EXPECT_EQ(result.phonemes, std::string(510, 'a'));
    EXPECT_EQ(result.normalizedText, std::nullopt);
    EXPECT_TRUE(english->isAvailable());
}

TEST_F(KokoroAneManagerTest, WAVBytesHoldAHeaderAndTwoBytesPerSampleAndTheDefaultVoiceCanChange) {
    const auto english = manager(KokoroAneVariant::english);
    const std::size_t samples =
        english->synthesizeFromPhonemesDetailed("ab", std::nullopt, 1.0f).samples.size();
    EXPECT_GT(samples, 0u);
    // A header of 44 bytes, then 16-bit samples: 600 samples would make 1244 bytes. The equality
    // also needs both calls to yield the same number of samples.
    EXPECT_EQ(english->synthesizeFromPhonemes("ab", std::nullopt, 1.0f).size(), 44 + 2 * samples);

    // The repository has no "af_bella", so the new default fails when it is used, not when it is
    // set. A voice named in the call still overrides it.
    english->setDefaultVoice("af_bella");
    const KokoroAneError missing =
        failure([&] { english->synthesizeFromPhonemes("ab", std::nullopt, 1.0f); });
    EXPECT_EQ(missing.errorCase(), KokoroAneError::Case::voiceNotFound);
    EXPECT_EQ(missing.message(), "af_bella");
    EXPECT_NO_THROW(english->synthesizeFromPhonemes("ab", "af_heart", 1.0f));
}

TEST_F(KokoroAneManagerTest, ANewEnglishCustomLexiconRebuildsThePhonemizerWithoutRereadingTheLexicon) {
    const std::filesystem::path lexicon = home_.path() / ".cache/sonqua/Models/kokoro/us_lexicon_cache.json";
    tamsel::testing::writeFile(lexicon, R"({"lower":{"hello":["h","\u0259","l","o"],"there":["D","E","r"]},)"
                                        R"("caseSensitive":{"Hello":["h","\u0259","l","o"]}})");
    const auto english = manager(KokoroAneVariant::english);
    const std::string before = english->phonemes("hello there");
    EXPECT_NE(before.find("h\u0259lo"), std::string::npos) << before;

    // Broken on purpose: a second read could not supply the entries, so "DEr" below must come from
    // the lexicon already in memory.
    tamsel::testing::writeFile(lexicon, "{");
    english->setEnglishCustomLexicon({{"hello", "hEllo"}});
    const std::string after = english->phonemes("hello there");
    EXPECT_NE(after.find("hEllo"), std::string::npos) << after;
    EXPECT_NE(after.find("DEr"), std::string::npos) << after;

    // The detailed result carries the same phonemes that phonemes() gives for this text, custom
    // entry included.
    const KokoroAneSynthesisResult detailed = english->synthesizeDetailed("hello there", std::nullopt, 1.0f);
    EXPECT_EQ(detailed.normalizedText, EnglishTextNormalizer::normalizeForFrontend("hello there"));
    EXPECT_EQ(detailed.phonemes, after);
}

TEST_F(KokoroAneManagerTest, OnlyReleases26Point4And26Point5WarnAtInitialize) {
    const struct {
        KokoroAneComputeUnits::OperatingSystemVersion version;
        std::size_t warnings;
    } cases[] = {{{26, 5}, 1}, {{26, 4}, 1}, {{26, 3}, 0}, {{26, 6}, 0}, {{27, 0}, 0}};
    const auto spanish = manager(KokoroAneVariant::spanish);
    for (const auto& item : cases) {
        // A capture for each round counts only that round's warnings. The same manager is
        // initialised five times and still warns at 26.4 after 26.5, so the warning is not limited
        // to the first call.
        const platform::LogCapture log;
        KokoroAneComputeUnits::setOperatingSystemVersion(item.version);
        spanish->initialize();
        EXPECT_EQ(warningsOfManager(log), item.warnings) << item.version.major << "." << item.version.minor;
    }
    EXPECT_TRUE(spanish->isAvailable());
}

} // namespace
} // namespace sonqua
