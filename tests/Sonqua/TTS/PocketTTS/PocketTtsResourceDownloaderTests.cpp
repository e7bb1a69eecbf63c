/*
 * Tests how PocketTTS files reach the disk: whole language packs, small files added to a cached
 * pack, Mimi encoders and single voices. The fixture lays out local folders and publishes files on
 * a loopback hub, a test calls the downloader, and then the files on disk, the log lines and the
 * number of requests are checked. Request counts are the evidence for caching, so a test notes the
 * count, calls again and expects no change. The log configuration and the repository overrides
 * belong to the whole process, so the fixture puts them back after a test.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsResourceDownloader.h"

#include <algorithm>
#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Log/LogStore.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/ModelRegistry.h"
#include "Sonqua/Shared/Download/RetryPolicy.h"
#include "Sonqua/Shared/Hub/AssetDownloader.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstantsLoader.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::LoopbackHubServer;
using tamsel::testing::writeFile;

// Published paths and expected addresses are built from this name. One test maps it to a mirror,
// and requests then go there instead.
const std::string pocketRepository = "Ravensk/pocket-tts-coreml";
const std::string downloaderCategory = "PocketTtsResourceDownloader";

// A one-layer voice snapshot of two positions.
std::string snapshotVoiceBytes() {
    // The cache holds 2 * 1 * 2 * 16 * 64 = 4096 floats. The offset of 2 agrees with the third
    // dimension, and a voice loaded from these bytes reports a cacheSeqLen of 2.
    const std::string prefix = "transformer.layers.0.self_attn/";
    return tamsel::testing::safetensorsBytes(
        {{prefix + "cache",
          "F32",
          {2, 1, 2, 16, 64},
          tamsel::testing::littleEndianBytes(std::vector<float>(4096, 1))},
         {prefix + "offset", "I64", {1}, tamsel::testing::littleEndianBytes(std::int64_t{2})}});
}

// Gives a test a models root, a hub and helpers that know the layout of the repository on both
// sides. A path such as v2.1/english/... is the same on the hub and below repo(), so one string
// serves for publishing and for checking the disk.
class PocketTtsResourceDownloaderTest : public tamsel::testing::HubTest {
protected:
    PocketTtsResourceDownloaderTest() {
        // Starts from the saved configuration and changes two settings: debug lines must be kept
        // for the tests to find them, and no log file is wanted.
        auto configuration = savedLog_;
        configuration.minimumType = platform::LogType::debug;
        configuration.writesFile = false;
        platform::LogStore::shared().setConfiguration(configuration);
    }
    ~PocketTtsResourceDownloaderTest() override {
        // Without these two calls the debug level and the mirror set by the voice test would carry
        // over into later tests. The destructor also runs when an ASSERT ends a test early.
        platform::LogStore::shared().setConfiguration(savedLog_);
        ModelRegistry::setRepoOverrides({});
    }

    fs::path root() const { return modelsRoot(); }
    fs::path repo() const { return root() / "Models" / "pocket-tts"; }
    // The language supplies the versioned part of the path, v2.1/english for english.
    fs::path pack(PocketTtsLanguage language) const { return repo() / language.repoSubdirectory(); }

    // Every name of the required set as an empty folder, constants_bin holding `constants`.
    void installPack(PocketTtsLanguage language, PocketTtsPrecision precision,
                     PocketTtsModelPlacement placement,
                     const std::vector<std::string>& constants = {"bos_before_voice.bin"}) const {
        // Empty folders are enough for a pack to count as found in the cache, so no model content
        // is needed.
        for (const std::string& name : ModelNames::PocketTTS::requiredModels(precision, placement)) {
            fs::create_directories(pack(language) / name);
        }
        // With the default list bos_before_voice.bin is present and causes no backfill; a test
        // passes {} to leave it missing. Four bytes will do, since the file is not read here.
        for (const std::string& constant : constants) {
            writeFile(pack(language) / "constants_bin" / constant, "1234");
        }
    }
    // A pocketRepository file as the hub serves it.
    void publish(const std::string& path, std::string content = "bytes") {
        hub_.addFile(pocketRepository, path, std::move(content));
    }
    // Counts by the file's address in pocketRepository, so a request sent to a mirror is not
    // included.
    std::size_t requestsFor(const std::string& path) const {
        return hub_.requestsFor(LoopbackHubServer::resolvePath(pocketRepository, path)).size();
    }
    bool logged(const std::string& line) const {
        const std::vector<std::string> lines = logLines(downloaderCategory);
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }
    // For lines that end in an error text or an address the test does not spell out.
    bool loggedStarting(const std::string& prefix) const {
        const std::vector<std::string> lines = logLines(downloaderCategory);
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.starts_with(prefix); });
    }
    fs::path ensureModels(PocketTtsLanguage language, PocketTtsPrecision precision,
                          PocketTtsModelPlacement placement) const {
        return PocketTtsResourceDownloader::ensureModels(language, root(), precision, placement);
    }

private:
    // A default member initialiser runs before the constructor's body, so this holds the
    // configuration as it was before the body changes it.
    const platform::LogStore::Configuration savedLog_ = platform::LogStore::shared().configuration();
};

TEST_F(PocketTtsResourceDownloaderTest, ACachedPackLosesTheOtherFlowLMAndGetsOnlyItsMissingBackfill) {
    installPack(PocketTtsLanguage::english, PocketTtsPrecision::int8, PocketTtsModelPlacement::gpu, {});
    // The pack is int8, whose flowLM is flowlm_stepv2, so the fp16 bundle placed here is the one
    // that should go.
    fs::create_directories(pack(PocketTtsLanguage::english) / "flowlm_step.mlmodelc");
    publish("v2.1/english/constants_bin/bos_before_voice.bin", std::string(4096, 'b'));

    EXPECT_EQ(
        ensureModels(PocketTtsLanguage::english, PocketTtsPrecision::int8, PocketTtsModelPlacement::gpu),
        pack(PocketTtsLanguage::english));
    EXPECT_TRUE(logged("PocketTTS english (int8) models found in cache"));
    EXPECT_TRUE(logged("Removed unused PocketTTS variant on disk: flowlm_step.mlmodelc"));
    EXPECT_TRUE(logged("Backfilling bos_before_voice.bin for cached english pack..."));
    EXPECT_TRUE(logged("Wrote bos_before_voice.bin (4096 bytes)"));
    EXPECT_FALSE(fs::exists(pack(PocketTtsLanguage::english) / "flowlm_step.mlmodelc"));
    EXPECT_TRUE(fs::exists(pack(PocketTtsLanguage::english) / "flowlm_stepv2.mlmodelc"));
    EXPECT_EQ(
        tamsel::testing::readFile(pack(PocketTtsLanguage::english) / "constants_bin/bos_before_voice.bin"),
        std::string(4096, 'b'));
    // English has no speaker projection or reprojection files to fetch.
    ASSERT_EQ(hub_.requests().size(), 1U);
    EXPECT_EQ(requestsFor("v2.1/english/constants_bin/bos_before_voice.bin"), 1U);

    // The other variant is gone and the missing file is there now, so a second call has nothing
    // left to fetch.
    ensureModels(PocketTtsLanguage::english, PocketTtsPrecision::int8, PocketTtsModelPlacement::gpu);
    EXPECT_EQ(hub_.requests().size(), 1U);
}

TEST_F(PocketTtsResourceDownloaderTest, MissingSmallFilesOfACachedPackAreLoggedAndTheCallSucceeds) {
    // speaker_proj_weight.bin is not published (404); encoder_recover_pinv.bin is.
    installPack(PocketTtsLanguage::french24L, PocketTtsPrecision::fp16, PocketTtsModelPlacement::ane);
    // With one of the two files published, the test shows that they are handled separately: the
    // 404 for the first does not stop the second from being fetched.
    publish("encoder_recover_pinv.bin", std::string(131072, 'p'));
    EXPECT_EQ(
        ensureModels(PocketTtsLanguage::french24L, PocketTtsPrecision::fp16, PocketTtsModelPlacement::ane),
        pack(PocketTtsLanguage::french24L));
    // Logged, but not as a warning: the count of warnings further down is one, and that one is for
    // german.
    EXPECT_TRUE(loggedStarting("No speaker_proj_weight.bin for french_24l ("));
    EXPECT_TRUE(logged("Fetching encoder_recover_pinv.bin (voice-clone reprojection)..."));
    EXPECT_TRUE(loggedStarting("Fetching encoder_recover_pinv.bin from " + hub_.baseURL() + "/" +
                               pocketRepository + "/resolve/main/encoder_recover_pinv.bin"));
    EXPECT_TRUE(logged("Wrote encoder_recover_pinv.bin (131072 bytes)"));
    // This file goes to the top of the repository folder, while speaker_proj_weight.bin belongs in
    // the constants_bin of its language.
    EXPECT_EQ(fs::file_size(repo() / "encoder_recover_pinv.bin"), 131072U);
    EXPECT_FALSE(fs::exists(pack(PocketTtsLanguage::french24L) / "constants_bin/speaker_proj_weight.bin"));

    // A backfill answered 500 is a warning naming the language.
    installPack(PocketTtsLanguage::german, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu, {});
    // The answer stays 500 however often the file is asked for, so a retry cannot turn the failure
    // into a success.
    hub_.always(
        LoopbackHubServer::resolvePath(pocketRepository, "v2.1/german/constants_bin/bos_before_voice.bin"),
        [](const tamsel::testing::LoopbackRequest&, LoopbackHubServer::Response& response) {
            response.setStatus(500);
        });
    // The pack folder is returned all the same, because shipped voices work without this file.
    EXPECT_EQ(ensureModels(PocketTtsLanguage::german, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu),
              pack(PocketTtsLanguage::german));
    const std::vector<std::string> warningLines = warnings(downloaderCategory);
    // An ASSERT, because the next lines read element 0. A count of one also shows that the french
    // call above left no warning.
    ASSERT_EQ(warningLines.size(), 1U);
    EXPECT_TRUE(warningLines[0].starts_with("Failed to backfill bos_before_voice.bin for german: "));
    EXPECT_TRUE(warningLines[0].ends_with(". Cloned-voice v1 prefill will fail until this file is available; "
                                          "shipped snapshot voices are unaffected."));
}

TEST_F(PocketTtsResourceDownloaderTest, APackDownloadTakesOnlyTheFilesOfItsPrecisionAndPlacement) {
    const std::vector<std::string> wanted{
        "v2.1/english/cond_prefill.mlmodelc/coremldata.bin",
        "v2.1/english/flowlm_step.mlmodelc/coremldata.bin",
        "v2.1/english/flow_decoder_fused.mlmodelc/coremldata.bin",
        "v2.1/english/mimi_decoder.mlmodelc/coremldata.bin",
        "v2.1/english/constants_bin/bos_emb.bin",
        "v2.1/english/constants_bin/alba.safetensors",
    };
    // These cover the reasons for leaving a file out: the other precision, the other placement,
    // the pack's own encoder, an .mlpackage, the constants folder and stray files.
    const std::vector<std::string> unwanted{
        "v2.1/english/flowlm_stepv2.mlmodelc/coremldata.bin",
        "v2.1/english/flowlm_step_ane.mlmodelc/coremldata.bin",
        "v2.1/english/cond_prefill_ane.mlmodelc/coremldata.bin",
        "v2.1/english/mimi_encoderv3.mlmodelc/coremldata.bin",
        "v2.1/english/flowlm_step.mlpackage/Manifest.json",
        "v2.1/english/constants/bos_emb.npy",
        "v2.1/english/verify.wav",
        "v2.1/english/.DS_Store",
    };
    for (const std::string& path : wanted) {
        publish(path);
    }
    for (const std::string& path : unwanted) {
        publish(path);
    }
    // Nothing is on disk yet, so the whole pack is downloaded. bos_before_voice.bin is not
    // published here, and the call still returns the pack.
    EXPECT_EQ(
        ensureModels(PocketTtsLanguage::english, PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu),
        pack(PocketTtsLanguage::english));
    EXPECT_TRUE(
        logged("Downloading PocketTTS english (fp16) language pack from HuggingFace (v2.1/english)..."));
    for (const std::string& path : wanted) {
        EXPECT_TRUE(fs::exists(repo() / path)) << path;
    }
    for (const std::string& path : unwanted) {
        // The request count is needed besides the check on disk: it shows that the file was not
        // fetched, rather than fetched and then deleted.
        EXPECT_EQ(requestsFor(path), 0U) << path;
        EXPECT_FALSE(fs::exists(repo() / path)) << path;
    }
}

TEST_F(PocketTtsResourceDownloaderTest, TheStatefulPlacementNeedsItsHandInstalledBundle) {
    // The hub gets part of the pack but no pocket_state.mlmodelc, so the download itself works and
    // the missing bundle is the sole cause of the error.
    publish("v2.1/english/mimi_decoder.mlmodelc/coremldata.bin");
    publish("v2.1/english/constants_bin/bos_emb.bin");
    try {
        ensureModels(PocketTtsLanguage::english, PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState);
        ADD_FAILURE() << "no error";
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.errorCase(), PocketTTSError::modelNotFound);
        EXPECT_EQ(
            error.message(),
            "pocket_state.mlmodelc is required for the `.aneState` placement but is not published "
            "upstream. Install the Trial 23 multifunction artifact (built by the state-model conversion "
            "script, pocket_flowlm_mf_state.mlmodelc) at " +
                (pack(PocketTtsLanguage::english) / "pocket_state.mlmodelc").string() + ".");
    }
    // What could be downloaded stays on disk in spite of the error, so the call after the bundle
    // is installed need not start again.
    EXPECT_TRUE(fs::exists(pack(PocketTtsLanguage::english) / "mimi_decoder.mlmodelc/coremldata.bin"));

    const std::size_t requests = hub_.requests().size();
    // Plays the part of the manual install, at the path the message names; an empty folder is
    // accepted. bos_before_voice.bin is written too, because a missing one would be backfilled and
    // change the request count.
    fs::create_directories(pack(PocketTtsLanguage::english) / "pocket_state.mlmodelc");
    writeFile(pack(PocketTtsLanguage::english) / "constants_bin/bos_before_voice.bin", "1234");
    EXPECT_EQ(
        ensureModels(PocketTtsLanguage::english, PocketTtsPrecision::fp16, PocketTtsModelPlacement::aneState),
        pack(PocketTtsLanguage::english));
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(PocketTtsResourceDownloaderTest, APackEncoderLeftIncompleteIsFetchedOnceMoreThenGivenUp) {
    const std::string bundle = "v2.1/german/mimi_encoderv3.mlmodelc/";
    publish(bundle + "coremldata.bin");
    // A .partial file makes the bundle count as incomplete. The hub serves it like an ordinary
    // file, so it comes back with the second download and the retry fails in the same way.
    publish(bundle + "weights/weight.bin.partial");
    // An encoder that cannot be completed gives nullopt and not an exception, so the caller can
    // turn to the shared encoder.
    EXPECT_EQ(PocketTtsResourceDownloader::ensurePackMimiEncoder(PocketTtsLanguage::german, root()),
              std::nullopt);
    EXPECT_EQ(
        warnings(downloaderCategory),
        (std::vector<std::string>{
            "Per-language Mimi encoder bundle for german is corrupt after resume; clearing and "
            "re-downloading once...",
            "Per-language Mimi encoder unavailable or incomplete for german; falling back to the shared "
            "encoder + reprojection."}));
    // One request for the first download and one for the repeat after clearing. A higher count
    // would mean that the retry does not stop after one round.
    EXPECT_EQ(requestsFor(bundle + "coremldata.bin"), 2U);

    // A complete bundle is returned without a request.
    fs::remove(repo() / bundle / "weights/weight.bin.partial");
    // The second download was left on disk when the call gave up, so with the partial file removed
    // the bundle counts as complete.
    const std::size_t requests = hub_.requests().size();
    EXPECT_EQ(PocketTtsResourceDownloader::ensurePackMimiEncoder(PocketTtsLanguage::german, root()),
              repo() / "v2.1/german/mimi_encoderv3.mlmodelc");
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(PocketTtsResourceDownloaderTest, ACancelledPackEncoderDownloadIsThrownNotFallenBackFrom) {
    publish("v2.1/italian/mimi_encoderv3.mlmodelc/coremldata.bin");
    // The stop is requested before the call starts, so the outcome does not depend on timing.
    std::stop_source stop;
    stop.request_stop();
    try {
        PocketTtsResourceDownloader::ensurePackMimiEncoder(PocketTtsLanguage::italian, root(),
                                                           stop.get_token());
        ADD_FAILURE() << "no error";
    } catch (const std::exception&) {
        // Inside the handler current_exception() is the exception just caught. The test leaves its
        // type open and lets isCancellation decide.
        EXPECT_TRUE(RetryPolicy::isCancellation(std::current_exception()));
    }
    // An unavailable encoder gives a warning and nullopt. A cancellation must do neither, or the
    // caller would carry on with the shared encoder after being told to stop.
    EXPECT_TRUE(warnings(downloaderCategory).empty());
}

TEST_F(PocketTtsResourceDownloaderTest, TheSharedEncoderIsDownloadedOnceAndMustArrive) {
    // The hub's error passes on when the pocketRepository does not have it.
    EXPECT_ANY_THROW(PocketTtsResourceDownloader::ensureMimiEncoder(root()));
    // The failed download must not leave a folder behind, since the next call could take it for a
    // cached encoder.
    EXPECT_FALSE(fs::exists(repo() / "mimi_encoderv2.mlmodelc"));
    // The shared encoder lies at the top of the repository and not below a language, which is why
    // ensureMimiEncoder takes no language.
    publish("mimi_encoderv2.mlmodelc/coremldata.bin");
    EXPECT_EQ(PocketTtsResourceDownloader::ensureMimiEncoder(root()), repo() / "mimi_encoderv2.mlmodelc");
    const std::size_t requests = hub_.requests().size();
    EXPECT_EQ(PocketTtsResourceDownloader::ensureMimiEncoder(root()), repo() / "mimi_encoderv2.mlmodelc");
    EXPECT_TRUE(logged("Mimi encoder found in cache"));
    EXPECT_EQ(hub_.requests().size(), requests);
}

TEST_F(PocketTtsResourceDownloaderTest, VoicesOnDiskAreLoadedAndOthersFetchedFromTheMappedRepository) {
    const fs::path english = pack(PocketTtsLanguage::english);
    // alba is on disk and not on the hub, so a call that went to the network would fail instead of
    // passing unnoticed.
    writeFile(english / "constants_bin/alba.safetensors", snapshotVoiceBytes());
    // Both names come to nothing: one is empty, and the other loses its punctuation just as
    // mar-ius below loses its hyphen. The message quotes the name as it was given, not as it was
    // cleaned.
    for (const char* name : {"", "?!"}) {
        try {
            PocketTtsResourceDownloader::ensureVoice(name, PocketTtsLanguage::english, english);
            ADD_FAILURE() << name;
        } catch (const PocketTTSError& error) {
            EXPECT_EQ(error.description(), "Processing failed: Invalid voice name: " + std::string(name));
        }
    }
    EXPECT_EQ(PocketTtsResourceDownloader::ensureVoice("alba", PocketTtsLanguage::english, english)
                  .cacheSnapshot->cacheSeqLen,
              2);
    EXPECT_TRUE(hub_.requests().empty());

    // marius is published under the mirror alone, so the fetch can succeed only if the override is
    // applied.
    ModelRegistry::setRepoOverrides({{pocketRepository, "Mirror/pocket"}});
    hub_.addFile("Mirror/pocket", "v2.1/english/constants_bin/marius.safetensors", snapshotVoiceBytes());
    // The hyphen is dropped before the name is used, so the file, the address and the log lines
    // say marius.
    const PocketTtsVoiceData marius =
        PocketTtsResourceDownloader::ensureVoice("mar-ius", PocketTtsLanguage::english, english);
    EXPECT_EQ(marius.cacheSnapshot->layers.size(), 1U);
    EXPECT_TRUE(logged("Downloading voice 'marius' for english from HuggingFace "
                       "(v2.1/english/constants_bin/marius.safetensors)..."));
    EXPECT_TRUE(logged("Fetching marius voice prompt (english) from " + hub_.baseURL() +
                       "/Mirror/pocket/resolve/main/v2.1/english/constants_bin/marius.safetensors"));
    // Integer division rounds the size down to whole kilobytes.
    EXPECT_TRUE(
        logged("Downloaded voice 'marius' (" + std::to_string(snapshotVoiceBytes().size() / 1024) + " KB)"));
    // The bytes are stored just as they were served, under the cleaned name, where a later call
    // can find them.
    EXPECT_EQ(tamsel::testing::readFile(english / "constants_bin/marius.safetensors"), snapshotVoiceBytes());
}

TEST_F(PocketTtsResourceDownloaderTest, AFetchedVoiceThatDoesNotLoadLeavesNothingBehind) {
    const fs::path english = pack(PocketTtsLanguage::english);
    fs::create_directories(english / "constants_bin");
    // The transfer itself succeeds, but the content is a web page and not a safetensors file, so
    // the failure comes from loading and not from the download.
    hub_.addFile(pocketRepository, "v2.1/english/constants_bin/azelma.safetensors", "<html>Sign in</html>",
                 {}, "main");
    for (int call = 0; call < 2; ++call) {
        EXPECT_THROW(PocketTtsResourceDownloader::ensureVoice("azelma", PocketTtsLanguage::english, english),
                     PocketTtsConstantsLoader::LoadError);
        // If the bad file stayed in place, later calls would find it and take it for a cached
        // voice.
        EXPECT_TRUE(fs::is_empty(english / "constants_bin"));
    }
    // Each call asks again, since nothing was kept.
    EXPECT_EQ(requestsFor("v2.1/english/constants_bin/azelma.safetensors"), 2U);

    // A status outside 2xx names the voice and the status.
    try {
        // eponine is not published, so the hub answers 404, and the error is the downloader's own
        // instead of a LoadError.
        PocketTtsResourceDownloader::ensureVoice("eponine", PocketTtsLanguage::english, english);
        ADD_FAILURE() << "no error";
    } catch (const AssetDownloader::Error& error) {
        EXPECT_EQ(error.assetDescription(), "eponine voice prompt (english)");
        EXPECT_EQ(error.statusCode(), 404);
    }
    // A refused download leaves no empty or partial file either.
    EXPECT_TRUE(fs::is_empty(english / "constants_bin"));
}

TEST_F(PocketTtsResourceDownloaderTest, ACachedVoiceThatDoesNotLoadIsFetchedAgainOnce) {
    const fs::path english = pack(PocketTtsLanguage::english);
    // The same kind of bad content as in the test before, but this time it is already in the cache
    // while the hub has a good copy.
    writeFile(english / "constants_bin/alba.safetensors", "<html>Sign in</html>");
    hub_.addFile(pocketRepository, "v2.1/english/constants_bin/alba.safetensors", snapshotVoiceBytes());
    // The caller gets the good voice and sees nothing of the rejected file except the warning in
    // the log.
    EXPECT_EQ(PocketTtsResourceDownloader::ensureVoice("alba", PocketTtsLanguage::english, english)
                  .cacheSnapshot->cacheSeqLen,
              2);
    // Together with the next line this shows one request in all, and that it was for this voice.
    EXPECT_EQ(requestsFor("v2.1/english/constants_bin/alba.safetensors"), 1U);
    EXPECT_EQ(hub_.requests().size(), 1U);
    EXPECT_EQ(tamsel::testing::readFile(english / "constants_bin/alba.safetensors"), snapshotVoiceBytes());
    // The middle of the line carries the text of the load error, so the comparison covers its
    // start and its end.
    const std::vector<std::string> lines = warnings(downloaderCategory);
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
        return line.starts_with("Cached voice 'alba' rejected (") && line.ends_with("); fetching it again");
    }));
    // Now cached and whole: no further request.
    PocketTtsResourceDownloader::ensureVoice("alba", PocketTtsLanguage::english, english);
    EXPECT_EQ(hub_.requests().size(), 1U);
}

} // namespace
} // namespace sonqua
