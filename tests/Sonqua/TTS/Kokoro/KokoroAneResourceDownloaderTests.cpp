/*
 * Checks which files the downloader fetches, where it stores them, and what it does when a file is
 * absent, cut short or rejected. Each test arranges files on disk and on a loopback hub, calls one
 * of the ensure methods, then looks at the stored bytes, the request count and the log. A file
 * that passes on disk costs no request, and a rejected one is deleted and fetched again. Failures
 * split in two: dictionaries, voices and single lexicons throw, while the jieba tables, g2pW and
 * the English lexicon log a message and return nullopt so that speech can go on without them.
 */
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Sonqua/G2P/Mandarin/MandarinPinyinDict.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVoicePack.h"
#include "tests/Sonqua/G2P/Mandarin/LittleEndianBytes.h"
#include "tests/Support/JapaneseDictionaryFixture.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ReadOnlyFolder.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

// Names the repository both when files are put on the hub and when requestsFor builds the path to
// count, so the two must agree.
const std::string repository = "Ravensk/kokoro-82m-coreml";

// The JSON form of a voice whose rows all hold `columns` copies of the row number.
std::string voiceJSON(int columns = 256) {
    std::string json = "{";
    // Rows are keyed from 1 to 510. With 256 columns the voice has 510 * 256 = 130560 numbers,
    // which at 4 bytes each make 522240 bytes, the size a stored voice has in the tests below.
    for (int row = 1; row <= 510; ++row) {
        // The comma comes before every row but the first, so none trails at the end, which JSON
        // would not allow.
        json += (row == 1 ? "\"" : ",\"") + std::to_string(row) + "\":[";
        for (int column = 0; column < columns; ++column) {
            json += (column == 0 ? "" : ",") + std::to_string(row);
        }
        json += "]";
    }
    return json + "}";
}

using testing::floatBytes;
using testing::pinyinPhraseRecord;
using testing::pinyinSingleRecord;

// The jieba tables' files: four start values, four rows of four, one emission record.
std::string jiebaStart() {
    // Four floats, 16 bytes.
    return floatBytes({-1, -2, -3, -4});
}
std::string jiebaTrans() {
    // Sixteen floats, 64 bytes.
    return floatBytes({-1, -2, -3, -4, -1, -2, -3, -4, -1, -2, -3, -4, -1, -2, -3, -4});
}
std::string jiebaEmit() {
    // One record takes 20 bytes, a 4-byte character code and four floats, so a file cut by one
    // byte has 19 and is no longer a multiple of the record size.
    return testing::emitRecord(U'\u597d', {-1, -2, -3, -4});
}

// Gives each test its own hub, home folder and log. The log is captured for the whole life of the
// fixture, so a check for a message finds it whichever call in the test wrote it.
class KokoroAneResourceDownloaderTest : public ::testing::Test {
protected:
    KokoroAneResourceDownloaderTest() {
        AppLogger::setMirrorsToConsole(false);
        // The address and the home folder are read from the environment, so these must be in place
        // before any downloader call; otherwise requests and cache files would go to the real hub
        // and the real home folder.
        environment_.set("REGISTRY_URL", hub_.baseURL());
        environment_.set("HOME", home_.path().string());
        environment_.unset("MODEL_REGISTRY_URL");
        // The hub serves the catalogue's stage repository.
        environment_.set(LinuxModelSet::selectionVariable, "catalogue");
    }
    ~KokoroAneResourceDownloaderTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    std::filesystem::path repo(KokoroAneVariant variant) const {
        return KokoroAneResourceDownloader::repositoryDirectory(variant, home_.path() / "models");
    }
    // Expects ensureVoicePack to fail and returns its error for inspection. If the call succeeds,
    // the test is marked as failed under the voice's name and a filler error comes back, because
    // the function must return something.
    KokoroAneError failure(std::string_view name, KokoroAneVariant variant) const {
        try {
            KokoroAneResourceDownloader::ensureVoicePack(name, repo(variant), variant);
        } catch (const KokoroAneError& error) {
            return error;
        }
        ADD_FAILURE() << name;
        return KokoroAneError::downloadFailed("");
    }

    std::vector<std::string> downloaderMessages() const {
        std::vector<std::string> messages;
        for (const platform::LogEntry& entry : log_.entries()) {
            // Other parts of the program log during the same calls; their lines are left out, so a
            // match is known to come from the downloader.
            if (entry.category == "KokoroAneResourceDownloader") {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }
    // Compares whole messages. Where a message holds text that can vary, the tests search
    // downloaderMessages by its beginning and end instead.
    bool logged(const std::string& message) const {
        const std::vector<std::string> messages = downloaderMessages();
        return std::find(messages.begin(), messages.end(), message) != messages.end();
    }
    std::size_t requestCount() const { return hub_.requests().size(); }
    // What a fetch leaves beside the files it stores, such as its private incoming folder.
    static std::size_t hiddenEntries(const std::filesystem::path& folder) {
        // Looks at the folder's own entries and not inside subfolders. The folder must exist,
        // since the iterator throws otherwise.
        std::size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            count += entry.path().filename().string().starts_with(".") ? 1 : 0;
        }
        return count;
    }
    // Takes a path inside the repository, such as voices/zf_002.json, and turns it into the path
    // the hub was asked for.
    std::size_t requestsFor(const std::string& remotePath) const {
        return hub_.requestsFor(tamsel::testing::LoopbackHubServer::resolvePath(repository, remotePath))
            .size();
    }

    tamsel::testing::LoopbackHubServer hub_;
    tamsel::testing::TemporaryDirectory home_;
    platform::LogCapture log_;
    tamsel::testing::ScopedEnvironment environment_;
    // Set before the constructor body turns mirroring off, so the destructor can restore the
    // earlier value.
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
};

TEST_F(KokoroAneResourceDownloaderTest, RepositoryFoldersLieUnderTheGivenDirectoryOrTheCache) {
    EXPECT_EQ(repo(KokoroAneVariant::mandarin), home_.path() / "models" / "kokoro-82m-coreml/ANE-zh");
    // French has no folder of its own and uses the one that English and Spanish use, whereas
    // Mandarin and Japanese have theirs.
    EXPECT_EQ(repo(KokoroAneVariant::french), home_.path() / "models" / "kokoro-82m-coreml/ANE");
    // Without a directory the path falls back to the cache under HOME, which the fixture has
    // pointed at the temporary folder.
    EXPECT_EQ(KokoroAneResourceDownloader::repositoryDirectory(KokoroAneVariant::japanese, std::nullopt),
              home_.path() / ".cache/sonqua/Models/kokoro-82m-coreml/ANE-ja");
}

TEST_F(KokoroAneResourceDownloaderTest, NamesAreReducedToLettersDigitsAndUnderscores) {
    // Exactly the size of a raw voice, 510 rows of 256 four-byte floats; one byte less is refused
    // in a later test.
    const std::string raw(522240, 'r');
    hub_.addFile(repository, "ANE/af_heart.bin", raw);
    hub_.addFile(repository, "ANE/x.bin", raw);
    const std::filesystem::path english = repo(KokoroAneVariant::english);
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("af_heart!", english, KokoroAneVariant::english),
              english / "af_heart.bin");
    // Dots and slashes are dropped from the name, so it becomes x and the file lands inside the
    // repository folder and not beside it. The same reduced name is used for the address.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("../x", english, KokoroAneVariant::english),
              english / "x.bin");
    EXPECT_EQ(tamsel::testing::readFile(english / "x.bin"), raw);
    // Nothing is left of this name after the reduction, so the call fails; the message shows the
    // name as it was given, not the empty remainder.
    const KokoroAneError invalid = failure("!!!", KokoroAneVariant::english);
    EXPECT_EQ(invalid.errorDescription(), "KokoroAne download failed: Invalid voice name: !!!");
}

TEST_F(KokoroAneResourceDownloaderTest, AnExistingFileIsReturnedWithoutARequest) {
    const std::filesystem::path japanese = repo(KokoroAneVariant::japanese);
    std::filesystem::create_directories(japanese / "voices");
    // Five bytes are far from a valid voice, yet the path is returned: the size is checked on
    // download and not for a file already on disk.
    tamsel::testing::writeFile(japanese / "voices/jf_alpha.bin", "short");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureVoicePack("jf_alpha", japanese, KokoroAneVariant::japanese),
              japanese / "voices/jf_alpha.bin");
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(KokoroAneResourceDownloaderTest, AWrongSizedRawFormFallsBackToTheJSONFormForEnglishOnly) {
    // One byte short of 522240, so the raw form arrives but is refused.
    hub_.addFile(repository, "ANE/af_bella.bin", std::string(522239, 'r'));
    hub_.addFile(repository, "voices/af_bella.json", voiceJSON());
    const std::filesystem::path english = repo(KokoroAneVariant::english);
    const std::filesystem::path stored =
        KokoroAneResourceDownloader::ensureVoicePack("af_bella", english, KokoroAneVariant::english);
    // The JSON form is not stored as it came: its numbers are written out as floats, so the result
    // has the size and layout of a raw voice.
    EXPECT_EQ(std::filesystem::file_size(stored), 522240u);
    // Row 3 holds nothing but 3, so the value shows that rows keep their place in the conversion.
    // The style part is 128 of the row's 256 columns.
    EXPECT_EQ(KokoroAneVoicePack::load(stored).slice(3).styleS, std::vector<float>(128, 3.0f));

    hub_.addFile(repository, "ANE-zh/voices/zf_002.bin", std::string(522239, 'r'));
    // This JSON form is put on the hub on purpose, so that the empty request list below means
    // Mandarin never asked for it and not that it was missing.
    hub_.addFile(repository, "voices/zf_002.json", voiceJSON());
    const KokoroAneError mandarin = failure("zf_002", KokoroAneVariant::mandarin);
    EXPECT_EQ(mandarin.errorCase(), KokoroAneError::Case::voiceNotFound);
    // The error carries the list of known voices for the caller to offer.
    EXPECT_EQ(mandarin.available().size(), 103u);
    EXPECT_TRUE(
        hub_.requestsFor(tamsel::testing::LoopbackHubServer::resolvePath(repository, "voices/zf_002.json"))
            .empty());
    EXPECT_FALSE(std::filesystem::exists(repo(KokoroAneVariant::mandarin) / "voices/zf_002.bin"));

    // The hub has no raw form for this voice, so the JSON form is tried, and its rows are one
    // number short. The error is the same as for a voice that does not exist, and nothing is
    // stored.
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
        // The bundles hold the marker so that they count as up to date; presence alone is not what
        // the test's name asks for.
        tamsel::testing::writeFile(spanish / name / "model.mil", "[FlexibleShapeInformation = \"{}\"]");
    }
    tamsel::testing::writeFile(spanish / "vocab.json", "{}");
    // The voice on disk is the English default. Spanish has its own default, ef_dora.bin, which is
    // absent here, yet no request is made for it: that one is the store's concern.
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
    // The text differs from the voice written first, so the comparison at the end shows that the
    // file came from the hub.
    hub_.addFile(repository, "ANE/af_heart.bin", "fetched voice");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::spanish, home_.path() / "models"),
              spanish);
    EXPECT_EQ(tamsel::testing::readFile(spanish / "af_heart.bin"), "fetched voice");
}

TEST_F(KokoroAneResourceDownloaderTest, MandarinModelsNeedTheirDefaultVoiceAndTheG2pwBundle) {
    const std::filesystem::path mandarin = repo(KokoroAneVariant::mandarin);
    for (const std::string& name : ModelNames::KokoroAne::requiredCoreMLModels()) {
        tamsel::testing::writeFile(mandarin / name / "model.mil", "[FlexibleShapeInformation = \"{}\"]");
    }
    tamsel::testing::writeFile(mandarin / "vocab.json", "{}");
    // Mandarin voices lie in a voices subfolder, unlike the English ones, which lie directly in
    // the repository folder.
    tamsel::testing::writeFile(mandarin / "voices/zf_001.bin", "voice");
    tamsel::testing::writeFile(mandarin / "g2pw/g2pw.mlmodelc/coremldata.bin", "g2pw");
    KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::mandarin, home_.path() / "models");
    EXPECT_TRUE(hub_.requests().empty());

    // Everything else stays on disk, so the absence of this bundle alone must be enough to start
    // the download.
    std::filesystem::remove_all(mandarin / "g2pw/g2pw.mlmodelc");
    // The hub offers just this one file, and the call still succeeds because the other required
    // files are already in place.
    hub_.addFile(repository, "ANE-zh/g2pw/g2pw.mlmodelc/coremldata.bin", "fetched g2pw");
    KokoroAneResourceDownloader::ensureModels(KokoroAneVariant::mandarin, home_.path() / "models");
    EXPECT_EQ(tamsel::testing::readFile(mandarin / "g2pw/g2pw.mlmodelc/coremldata.bin"), "fetched g2pw");
}

TEST_F(KokoroAneResourceDownloaderTest,
       MandarinDictionariesAreFetchedOnceAndAMissingJiebaTableDisablesTheHmm) {
    const std::filesystem::path mandarin = repo(KokoroAneVariant::mandarin);
    const std::string phrases = pinyinPhraseRecord("\u4f60\u597d", {"n\u01d0", "h\u01ceo"});
    const std::string singles = pinyinSingleRecord(U'\u597d', {"h\u01ceo"});
    // The hub keeps these under assets, the disk under g2p; a change to either name has to leave
    // the other as it is.
    hub_.addFile(repository, "ANE-zh/assets/pinyin_phrases.bin", phrases);
    hub_.addFile(repository, "ANE-zh/assets/pinyin_single.bin", singles);
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2P(mandarin), mandarin / "g2p");
    EXPECT_EQ(tamsel::testing::readFile(mandarin / "g2p/pinyin_phrases.bin"), phrases);
    EXPECT_EQ(tamsel::testing::readFile(mandarin / "g2p/pinyin_single.bin"), singles);
    EXPECT_TRUE(logged("Downloading Mandarin G2P asset 'pinyin_single.bin' from "
                       "Ravensk/kokoro-82m-coreml/ANE-zh/assets/..."));
    // The file is a few bytes long, so its size in whole kilobytes is 0.
    EXPECT_TRUE(logged("Cached pinyin_single.bin (0 KB)"));
    const std::size_t afterDictionaries = requestCount();
    KokoroAneResourceDownloader::ensureMandarinG2P(mandarin);
    // Loading goes through the same checks as fetching, so it is included in the count: with both
    // files stored, neither call may ask the hub again.
    EXPECT_EQ(KokoroAneResourceDownloader::loadMandarinDictionary(mandarin).phrases().size(), 1u);
    EXPECT_EQ(requestCount(), afterDictionaries);

    hub_.addFile(repository, "ANE-zh/assets/jieba_hmm_start.bin", jiebaStart());
    hub_.addFile(repository, "ANE-zh/assets/jieba_hmm_trans.bin", jiebaTrans());
    // The emission table is not on the hub yet. Since the HMM needs all three tables, one missing
    // table makes the whole answer nullopt, and the reason goes to the log instead of an
    // exception.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinJiebaHmm(mandarin), std::nullopt);
    EXPECT_TRUE(logged("Jieba HMM asset 'jieba_hmm_emit.bin' unavailable (Unexpected response (status 404) "
                       "while downloading jieba HMM asset jieba_hmm_emit.bin); HMM segmentation disabled."));
    // The two tables that did arrive stay on disk although the call as a whole gave nothing, so a
    // later call has just the third to fetch.
    EXPECT_EQ(tamsel::testing::readFile(mandarin / "g2p/jieba_hmm_start.bin"), jiebaStart());
    EXPECT_EQ(tamsel::testing::readFile(mandarin / "g2p/jieba_hmm_trans.bin"), jiebaTrans());
    EXPECT_FALSE(std::filesystem::exists(mandarin / "g2p/jieba_hmm_emit.bin"));

    hub_.addFile(repository, "ANE-zh/assets/jieba_hmm_emit.bin", jiebaEmit());
    // The same call now succeeds, so an earlier failure is not held against a later try.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinJiebaHmm(mandarin), mandarin / "g2p");
}

// Each single asset the downloader checks: a file cut on the hub fails its check and is never stored,
// and once the hub has the whole file the next call takes it with one request.
TEST_F(KokoroAneResourceDownloaderTest, AnAssetCutOnTheHubIsNeverKeptAndTheWholeOneTakesOneRequest) {
    const std::filesystem::path mandarin = repo(KokoroAneVariant::mandarin);
    const std::filesystem::path japanese = repo(KokoroAneVariant::japanese);
    const testing::JapaneseDictionaryFixture dictionary = testing::JapaneseDictionaryFixture::tiny();
    // Writes the whole Japanese dictionary, keeps the bytes of its matrix and then deletes that
    // file, so the matrix is the one asset the Japanese case must fetch.
    dictionary.write(japanese / "g2p");
    const std::string matrix = tamsel::testing::readFile(japanese / "g2p/matrix.bin");
    std::filesystem::remove(japanese / "g2p/matrix.bin");
    // These three are whole on the hub from the start, so that each Mandarin case can fail on its
    // own asset and not on a companion.
    hub_.addFile(repository, "ANE-zh/assets/pinyin_phrases.bin", pinyinPhraseRecord("\u4f60", {"n\u01d0"}));
    hub_.addFile(repository, "ANE-zh/assets/jieba_hmm_start.bin", jiebaStart());
    hub_.addFile(repository, "ANE-zh/assets/jieba_hmm_trans.bin", jiebaTrans());

    const std::string singles = pinyinSingleRecord(U'\u597d', {"h\u01ceo"});
    const struct {
        const char* name;
        std::string remote;
        std::string whole;
        // Makes the call and tells whether it failed in the expected way. The loop runs it twice:
        // first for its answer, then, with the whole file on the hub, for the download it causes.
        std::function<bool()> fails;
        std::filesystem::path stored;
    } cases[] = {
        {"pinyin singles", "ANE-zh/assets/pinyin_single.bin", singles,
         [&] {
             try {
                 KokoroAneResourceDownloader::ensureMandarinG2P(mandarin);
             } catch (const MandarinPinyinDict::LoadError& error) {
                 return error.description() ==
                        "Mandarin G2P dict singles pinyin payload is truncated (pinyin_single.bin)";
             }
             return false;
         },
         mandarin / "g2p/pinyin_single.bin"},
        {"jieba emissions", "ANE-zh/assets/jieba_hmm_emit.bin", jiebaEmit(),
         [&] {
             // This failure does not throw, so it is recognised by the empty result and the logged
             // reason together.
             return !KokoroAneResourceDownloader::ensureMandarinJiebaHmm(mandarin) &&
                    logged("Jieba HMM asset 'jieba_hmm_emit.bin' unavailable (Jieba HMM table emit (size not "
                           "a multiple of 20) is truncated); HMM segmentation disabled.");
         },
         mandarin / "g2p/jieba_hmm_emit.bin"},
        {"Japanese matrix", "ANE-ja/assets/matrix.bin", matrix,
         [&] {
             try {
                 KokoroAneResourceDownloader::ensureJapaneseG2P(japanese);
             } catch (const KokoroAneError& error) {
                 // Just the start is compared, as the rest of the message describes the size
                 // found.
                 return error.message().starts_with("MeCab matrix.bin is ");
             }
             return false;
         },
         japanese / "g2p/matrix.bin"},
    };
    for (const auto& c : cases) {
        // A single missing byte is enough: the 20-byte emission record becomes 19 bytes long, and
        // the singles record loses the last letter of its pinyin.
        hub_.addFile(repository, c.remote, c.whole.substr(0, c.whole.size() - 1));
        EXPECT_TRUE(c.fails()) << c.name;
        EXPECT_FALSE(std::filesystem::exists(c.stored)) << c.name;
        // A fetch works in a hidden folder beside the target. None may be left after a failure, or
        // leftovers would pile up with every try.
        EXPECT_EQ(hiddenEntries(c.stored.parent_path()), 0u) << c.name;

        hub_.replaceFile(repository, c.remote, c.whole);
        // Both counts are taken after the failed call. The first shows that the asset is asked for
        // once more, the second that its companions, stored by that failed call, are not fetched
        // again.
        const std::size_t before = requestsFor(c.remote);
        const std::size_t all = requestCount();
        // The returned value is of no interest here: it is false because the call no longer fails.
        // What matters is that nothing escapes it.
        EXPECT_NO_THROW(c.fails()) << c.name;
        EXPECT_EQ(tamsel::testing::readFile(c.stored), c.whole) << c.name;
        EXPECT_EQ(requestsFor(c.remote), before + 1) << c.name;
        EXPECT_EQ(requestCount(), all + 1) << c.name;
    }
}

TEST_F(KokoroAneResourceDownloaderTest, ACachedMandarinAssetThatFailsItsCheckIsFetchedAgainOnce) {
    const std::filesystem::path mandarin = repo(KokoroAneVariant::mandarin);
    const std::string phrases = pinyinPhraseRecord("\u4f60", {"n\u01d0"});
    const std::string singles = pinyinSingleRecord(U'\u597d', {"h\u01ceo"});
    std::filesystem::create_directories(mandarin / "g2p");
    tamsel::testing::writeFile(mandarin / "g2p/pinyin_phrases.bin", phrases);
    // The first 7 bytes end inside the record's pinyin text, which is what the logged reason
    // reports.
    tamsel::testing::writeFile(mandarin / "g2p/pinyin_single.bin", singles.substr(0, 7));
    hub_.addFile(repository, "ANE-zh/assets/pinyin_single.bin", singles);
    EXPECT_EQ(KokoroAneResourceDownloader::loadMandarinDictionary(mandarin).singles().size(), 1u);
    EXPECT_EQ(tamsel::testing::readFile(mandarin / "g2p/pinyin_single.bin"), singles);
    // One request in all means that the good phrases file beside it was left alone, although both
    // are checked in the same call.
    EXPECT_EQ(requestCount(), 1u);
    EXPECT_EQ(requestsFor("ANE-zh/assets/pinyin_single.bin"), 1u);
    EXPECT_TRUE(logged("Cached Mandarin G2P asset pinyin_single.bin rejected (Mandarin G2P dict singles "
                       "pinyin payload is truncated (pinyin_single.bin)); re-downloading"));
}

TEST_F(KokoroAneResourceDownloaderTest, G2pwNeedsItsBundleBesideTheTextFiles) {
    const std::filesystem::path mandarin = repo(KokoroAneVariant::mandarin);
    hub_.addFile(repository, "ANE-zh/g2pw/vocab.txt", "[PAD]\n");
    // Only one of the two text files is on the hub, so the call stops at the other.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2pw(mandarin), std::nullopt);
    EXPECT_TRUE(
        logged("g2pW asset 'POLYPHONIC_CHARS.txt' unavailable (Unexpected response (status 404) while "
               "downloading Mandarin g2pW asset POLYPHONIC_CHARS.txt) \u2014 Mandarin G2P will run "
               "dict-only"));

    hub_.addFile(repository, "ANE-zh/g2pw/POLYPHONIC_CHARS.txt", "\u884c\n");
    // Both text files can now be had, but the bundle is not on disk, so the answer is still
    // nullopt. The text file that was fetched is kept for the next call.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2pw(mandarin), std::nullopt);
    EXPECT_TRUE(logged("g2pW CoreML bundle missing at " + (mandarin / "g2pw/g2pw.mlmodelc").string() +
                       " \u2014 Mandarin G2P will run dict-only"));
    EXPECT_EQ(tamsel::testing::readFile(mandarin / "g2pw/POLYPHONIC_CHARS.txt"), "\u884c\n");

    // An empty folder is enough, so the check here is for the bundle's presence and not for its
    // contents. ensureModels is the call that fetches the bundle.
    std::filesystem::create_directories(mandarin / "g2pw/g2pw.mlmodelc");
    const std::size_t before = requestCount();
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinG2pw(mandarin), mandarin / "g2pw");
    EXPECT_EQ(requestCount(), before);
}

TEST_F(KokoroAneResourceDownloaderTest, ARejectedJapaneseFileIsDeletedAndFetchedAgain) {
    const std::filesystem::path japanese = repo(KokoroAneVariant::japanese);
    const testing::JapaneseDictionaryFixture fixture = testing::JapaneseDictionaryFixture::tiny();
    fixture.write(japanese / "g2p");
    const std::string matrix = tamsel::testing::readFile(japanese / "g2p/matrix.bin");
    // An intact dictionary passes first without a request, so the single request later can only
    // come from the damaged file.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureJapaneseG2P(japanese), japanese / "g2p");
    EXPECT_TRUE(hub_.requests().empty());

    hub_.addFile(repository, "ANE-ja/assets/matrix.bin", matrix);
    // Two bytes are too few for the matrix, so the cached file is rejected when the call checks
    // it.
    tamsel::testing::writeFile(japanese / "g2p/matrix.bin", "xy");
    KokoroAneResourceDownloader::ensureJapaneseG2P(japanese);
    EXPECT_EQ(tamsel::testing::readFile(japanese / "g2p/matrix.bin"), matrix);
    // Must stop the test if it fails, because the next check reads the first request.
    ASSERT_EQ(hub_.requests().size(), 1u);
    EXPECT_EQ(hub_.requests()[0].path,
              tamsel::testing::LoopbackHubServer::resolvePath(repository, "ANE-ja/assets/matrix.bin"));
    const std::vector<std::string> messages = downloaderMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
        return message.starts_with("Cached Japanese G2P asset 'matrix.bin' rejected (") &&
               message.ends_with("); re-downloading");
    }));
    EXPECT_TRUE(logged("Downloading Japanese G2P asset 'matrix.bin' from "
                       "Ravensk/kokoro-82m-coreml/ANE-ja/assets/..."));
}

TEST_F(KokoroAneResourceDownloaderTest, ARejectedJapaneseFileThatCannotBeDeletedFailsTheCall) {
    const std::filesystem::path japanese = repo(KokoroAneVariant::japanese);
    testing::JapaneseDictionaryFixture::tiny().write(japanese / "g2p");
    // An empty word list is rejected, which leads the call to delete it.
    tamsel::testing::writeFile(japanese / "g2p/ja_words.txt", "");
    // A whole copy waits on the hub, so the call cannot fail for want of one; the error has to
    // come from the deletion.
    hub_.addFile(repository, "ANE-ja/assets/ja_words.txt", "\u3059\u3082\u3082\n");
    // Taken after the files are written, since nothing can be added to the folder from here on.
    // Deleting a file needs write permission on its folder, not on the file, so this is what
    // blocks the deletion.
    const tamsel::testing::ReadOnlyFolder readOnly(japanese / "g2p");
    // Some environments do not allow such a folder to be made, and there the deletion would go
    // through and the test would prove nothing.
    if (!readOnly.made()) {
        GTEST_SKIP() << readOnly.whyNot();
    }
    EXPECT_THROW(KokoroAneResourceDownloader::ensureJapaneseG2P(japanese), platform::FileError);
    // The deletion comes before the download, so a failed one ends the call without any request.
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(KokoroAneResourceDownloaderTest, AnAddressThatIsNoURLFailsTheSingleAssetsWithInvalidURL) {
    // Replaces the address set by the fixture. The port is not a number, so no URL can be made
    // from it and the failure comes before any connection.
    environment_.set("REGISTRY_URL", "http://h:x");
    const std::filesystem::path mandarin = repo(KokoroAneVariant::mandarin);
    try {
        KokoroAneResourceDownloader::ensureMandarinG2P(mandarin);
        ADD_FAILURE() << "no error";
    } catch (const ModelRegistry::Error& error) {
        // The error keeps the full address as text. It names the phrases file, which shows that
        // this one is handled before the singles.
        EXPECT_EQ(error.url(),
                  "http://h:x/Ravensk/kokoro-82m-coreml/resolve/main/ANE-zh/assets/pinyin_phrases.bin");
    }
    EXPECT_THROW(KokoroAneResourceDownloader::ensureJapaneseG2P(repo(KokoroAneVariant::japanese)),
                 ModelRegistry::Error);
    EXPECT_THROW(
        KokoroAneResourceDownloader::ensureLexiconCache("es_lexicon_cache.json", home_.path() / "models"),
        ModelRegistry::Error);
    // The optional assets meet the same bad address but turn it into nullopt and a logged reason,
    // so a wrong setting does not stop speech that can do without them.
    EXPECT_EQ(KokoroAneResourceDownloader::ensureMandarinJiebaHmm(mandarin), std::nullopt);
    EXPECT_EQ(KokoroAneResourceDownloader::ensureEnglishLexicon(home_.path() / "models"), std::nullopt);
    const std::vector<std::string> messages = downloaderMessages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(), [](const std::string& message) {
        return message.starts_with("English lexicon cache unavailable (") &&
               message.ends_with(") \u2014 falling back to BART G2P only");
    }));
}

TEST_F(KokoroAneResourceDownloaderTest, LexiconCachesLieInTheSharedG2PFolder) {
    // Neither file has the lower part that a real lexicon has, and both are stored as they came:
    // judging the content is left to the code that loads it.
    hub_.addFile(repository, "fr_lexicon_cache.json", "{\"fr\":1}");
    hub_.addFile(repository, "us_lexicon_cache.json", "{\"us\":1}");
    const std::filesystem::path shared = home_.path() / "models" / "kokoro";
    // This call returns the path of the file, whereas ensureEnglishLexicon returns the folder that
    // holds it; callers must not mix up the two.
    EXPECT_EQ(
        KokoroAneResourceDownloader::ensureLexiconCache("fr_lexicon_cache.json", home_.path() / "models"),
        shared / "fr_lexicon_cache.json");
    EXPECT_EQ(tamsel::testing::readFile(shared / "fr_lexicon_cache.json"), "{\"fr\":1}");
    EXPECT_EQ(KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt),
              home_.path() / ".cache/sonqua/Models/kokoro");
    EXPECT_EQ(tamsel::testing::readFile(home_.path() / ".cache/sonqua/Models/kokoro/us_lexicon_cache.json"),
              "{\"us\":1}");
    // Both files are on disk by now, one under the given directory and one under the cache, so
    // repeating the two calls adds nothing to the count.
    const std::size_t before = requestCount();
    KokoroAneResourceDownloader::ensureEnglishLexicon(std::nullopt);
    KokoroAneResourceDownloader::ensureLexiconCache("fr_lexicon_cache.json", home_.path() / "models");
    EXPECT_EQ(requestCount(), before);
}

TEST_F(KokoroAneResourceDownloaderTest, AMultilingualBundleMissingAnInnerFileIsDownloadedAgainWhole) {
    const std::filesystem::path shared = home_.path() / "models" / "kokoro";
    // Files in subfolders of the bundle count too, so a check for the folder or for its top level
    // would not be enough.
    const std::vector<std::string> inner = {"coremldata.bin", "model.mil", "metadata.json",
                                            "weights/weight.bin", "analytics/coremldata.bin"};
    for (const std::string& file : inner) {
        tamsel::testing::writeFile(shared / "MultilingualG2PDecoder.mlmodelc" / file, "cached");
        tamsel::testing::writeFile(shared / "MultilingualG2PEncoder.mlmodelc" / file, "cached");
        // Only the encoder is put on the hub; the decoder is complete on disk and must not need
        // it.
        hub_.addFile(repository, "MultilingualG2PEncoder.mlmodelc/" + file, "fetched");
    }
    KokoroAneResourceDownloader::ensureMultilingualG2PAssets(home_.path() / "models");
    EXPECT_TRUE(hub_.requests().empty());

    // One file out of five is removed and the bundle's folder stays, the state that an interrupted
    // download could leave behind.
    std::filesystem::remove(shared / "MultilingualG2PEncoder.mlmodelc/analytics/coremldata.bin");
    KokoroAneResourceDownloader::ensureMultilingualG2PAssets(home_.path() / "models");
    EXPECT_TRUE(logged("Downloading MultilingualG2PEncoder.mlmodelc from HuggingFace..."));
    EXPECT_FALSE(logged("Downloading MultilingualG2PDecoder.mlmodelc from HuggingFace..."));
    EXPECT_EQ(tamsel::testing::readFile(shared / "MultilingualG2PEncoder.mlmodelc/analytics/coremldata.bin"),
              "fetched");
    // The decoder keeps its old content, so the damage in one bundle does not cause the other to
    // be replaced.
    EXPECT_EQ(tamsel::testing::readFile(shared / "MultilingualG2PDecoder.mlmodelc/model.mil"), "cached");
}

TEST_F(KokoroAneResourceDownloaderTest, TheEnglishG2PModelIsDownloadedOnlyWhenAFileIsMissing) {
    const std::filesystem::path shared = home_.path() / "models" / "kokoro";
    for (const std::string& name : ModelNames::G2P::requiredModels()) {
        // One file inside each required name is enough for the models to count as present here,
        // unlike the multilingual bundles above, which are checked file by file.
        tamsel::testing::writeFile(shared / name / "coremldata.bin", "cached");
    }
    // The loop makes a folder for each name in the list; if the vocabulary is among them, that
    // folder has to go before a file can take its name. Where there is none, remove_all does
    // nothing.
    std::filesystem::remove_all(shared / "g2p_vocab.json");
    tamsel::testing::writeFile(shared / "g2p_vocab.json", "{}");
    KokoroAneResourceDownloader::ensureG2PAssets(home_.path() / "models");
    EXPECT_TRUE(hub_.requests().empty());

    // The models are still on disk, so the vocabulary alone sets off the download.
    std::filesystem::remove(shared / "g2p_vocab.json");
    hub_.addFile(repository, "g2p_vocab.json", "{\"a\":1}");
    // The hub also has both model bundles, because the missing file causes the shared set to be
    // fetched and not just the vocabulary.
    hub_.addFile(repository, "G2PEncoder.mlmodelc/coremldata.bin", "fetched");
    hub_.addFile(repository, "G2PDecoder.mlmodelc/coremldata.bin", "fetched");
    KokoroAneResourceDownloader::ensureG2PAssets(home_.path() / "models");
    EXPECT_TRUE(logged("Downloading shared kokoro G2P assets from HuggingFace..."));
    EXPECT_EQ(tamsel::testing::readFile(shared / "g2p_vocab.json"), "{\"a\":1}");
}

} // namespace
} // namespace sonqua
