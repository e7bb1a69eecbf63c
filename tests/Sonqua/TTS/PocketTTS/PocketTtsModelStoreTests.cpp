/*
 * Tests the store that holds the models, layer keys, constants and voices of one PocketTTS
 * language pack. A scripted pack is written below a models root, a store is built over that root,
 * loadIfNeeded fills it, and the accessors are compared with what the pack contains. The order of
 * calls matters: before a load the accessors throw modelNotFound, and cloning needs
 * loadMimiEncoderIfNeeded after the load. The store's log lines show what was loaded and how
 * often, and the hub's request count shows what had to be fetched.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsLayerKeys.h"
#include "tests/Sonqua/Shared/Hub/HubTestSupport.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/ScriptedPocketTtsPack.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::ScriptedPocketTtsPack;

// Has to equal the category the store logs under. With another name the checks that expect no
// warnings would pass without testing anything.
const std::string storeCategory = "PocketTtsModelStore";

// The message of the modelNotFound error the call throws, or "no error".
std::string modelNotFoundMessage(const std::function<void()>& call) {
    // An error of another type passes through and fails the calling test. A PocketTTSError with
    // another case is recorded as a failure, but its message is still returned, so the caller's
    // comparison runs too.
    try {
        call();
    } catch (const PocketTTSError& error) {
        EXPECT_EQ(error.errorCase(), PocketTTSError::modelNotFound) << error.description();
        return error.message();
    }
    return "no error";
}

// Stores are built over modelsRoot(), the folder the tests write their packs to, as english, fp16
// and gpu unless a test asks for something else. Building one loads nothing; the test has to call
// loadIfNeeded itself.
class PocketTtsModelStoreTest : public tamsel::testing::HubTest {
protected:
    PocketTtsModelStore store(PocketTtsLanguage language = PocketTtsLanguage::english,
                              PocketTtsPrecision precision = PocketTtsPrecision::fp16,
                              PocketTtsModelPlacement placement = PocketTtsModelPlacement::gpu,
                              PocketTtsComputeUnits units = {}) const {
        return PocketTtsModelStore(language, modelsRoot(), precision, placement, units);
    }
    // A copy of the log up to this moment. Tests compare its size before and after a call to see
    // whether the call logged anything.
    std::vector<std::string> lines() const { return logLines(storeCategory); }
    bool logged(const std::string& line) const {
        const std::vector<std::string> all = lines();
        return std::find(all.begin(), all.end(), line) != all.end();
    }
    // For lines whose end cannot be known in advance, such as the time a load took.
    bool loggedStarting(const std::string& prefix) const {
        const std::vector<std::string> all = lines();
        return std::any_of(all.begin(), all.end(),
                           [&](const std::string& line) { return line.starts_with(prefix); });
    }
};

TEST_F(PocketTtsModelStoreTest, EachPlacementLoadsItsOwnBundlesWithTheirComputeUnits) {
    struct Case {
        PocketTtsPrecision precision;
        PocketTtsModelPlacement placement;
        std::vector<std::string> loaded;
    };
    // On gpu the precision picks the flowLM bundle: flowlm_step for fp16, flowlm_stepv2 for int8.
    // ane brings its own conditioner and flowLM, and aneState puts one bundle with two functions
    // in the place of the first three. The Mimi decoder runs on cpuOnly in these four cases.
    const std::vector<Case> cases{
        {PocketTtsPrecision::fp16,
         PocketTtsModelPlacement::gpu,
         {"Loaded cond_prefill.mlmodelc (computeUnits=all)", "Loaded flowlm_step.mlmodelc (computeUnits=all)",
          "Loaded flow_decoder_fused.mlmodelc (computeUnits=all)",
          "Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)"}},
        {PocketTtsPrecision::int8,
         PocketTtsModelPlacement::gpu,
         {"Loaded cond_prefill.mlmodelc (computeUnits=all)",
          "Loaded flowlm_stepv2.mlmodelc (computeUnits=all)",
          "Loaded flow_decoder_fused.mlmodelc (computeUnits=all)",
          "Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)"}},
        {PocketTtsPrecision::int8,
         PocketTtsModelPlacement::ane,
         {"Loaded cond_prefill_ane.mlmodelc (computeUnits=all)",
          "Loaded flowlm_step_ane.mlmodelc (computeUnits=cpuAndNeuralEngine)",
          "Loaded flow_decoder_fused.mlmodelc (computeUnits=all)",
          "Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)"}},
        {PocketTtsPrecision::fp16,
         PocketTtsModelPlacement::aneState,
         {"Loaded pocket_state.mlmodelc (functions: prefill, generate; computeUnits=cpuAndNeuralEngine)",
          "Loaded mimi_decoder.mlmodelc (computeUnits=cpuOnly)"}},
    };
    const ScriptedPocketTtsPack pack;
    for (const Case& item : cases) {
        SCOPED_TRACE(std::string(item.placement.rawValue()));
        // The placement's name serves as a separate root. The two gpu cases share one, and the
        // pack is written again for the second.
        const fs::path folder = pack.write(modelsRoot() / std::string(item.placement.rawValue()));
        // The pack lies at Models/pocket-tts/v2.1/english below its root, so four parent_path
        // calls lead from the pack folder back to the root the store expects.
        PocketTtsModelStore loaded(PocketTtsLanguage::english,
                                   folder.parent_path().parent_path().parent_path().parent_path(),
                                   item.precision, item.placement, {});
        // The log keeps growing through the loop, so the lines from this mark on belong to the
        // current case.
        const std::size_t before = lines().size();
        loaded.loadIfNeeded();
        std::vector<std::string> modelLines;
        const std::vector<std::string> all = lines();
        for (std::size_t index = before; index < all.size(); ++index) {
            if (all[index].starts_with("Loaded ")) {
                modelLines.push_back(all[index]);
            }
        }
        // Compares the order as well as the set of loaded bundles.
        EXPECT_EQ(modelLines, item.loaded);
        EXPECT_EQ(loaded.repoDir(), folder);
        // The value the scripted pack writes, so it shows that the constants were read from the
        // folder.
        EXPECT_EQ(loaded.constants()->bosEmbedding, std::vector<float>(32, 0.5F));
        EXPECT_EQ(loaded.mimiDecoderKeys().audioOutput, "audio");
        // The stateful bundle stands in for the separate conditioner and flowLM models, so their
        // accessors throw even after a good load. The checks below need those models, hence the
        // continue.
        if (item.placement == PocketTtsModelPlacement::aneState) {
            EXPECT_FALSE(loaded.hasCondPrefill());
            EXPECT_NE(loaded.stateModels().generate, nullptr);
            EXPECT_EQ(modelNotFoundMessage([&] { loaded.condStep(); }),
                      "PocketTTS cond_step model not loaded");
            EXPECT_EQ(modelNotFoundMessage([&] { loaded.flowLMStepLayerKeys(); }),
                      "PocketTTS flowlm_step layer keys not discovered");
            continue;
        }
        EXPECT_TRUE(loaded.hasCondPrefill());
        // One conditioner bundle was loaded, and it serves both the prefill and the step, with the
        // same layer keys.
        EXPECT_EQ(loaded.condPrefill(), loaded.condStep());
        EXPECT_EQ(loaded.condPrefillStepLayerKeys(), loaded.condStepLayerKeys());
        EXPECT_EQ(loaded.flowLMStepLayerKeys().cacheKeys.size(), 6U);
        EXPECT_EQ(modelNotFoundMessage([&] { loaded.stateModels(); }), "PocketTTS state models not loaded");
        if (item.placement == PocketTtsModelPlacement::ane) {
            // For ane the keys equal the fixed naming pattern for six layers, the number english
            // has.
            EXPECT_EQ(loaded.flowLMStepLayerKeys(),
                      PocketTtsLayerKeys::aneKeys(6, PocketTtsLayerKeys::ModelKind::flowLM));
        }
        // Loaded once: a second call neither downloads nor loads.
        const std::size_t after = lines().size();
        loaded.loadIfNeeded();
        EXPECT_EQ(lines().size(), after);
    }
    // Counts over the four cases together: a complete pack on disk is enough for a load without
    // the network.
    EXPECT_TRUE(hub_.requests().empty());
}

TEST_F(PocketTtsModelStoreTest, NothingIsThereBeforeALoad) {
    const ScriptedPocketTtsPack pack;
    pack.write(modelsRoot());
    PocketTtsModelStore fresh = store();
    // The calls are wrapped in lambdas so that they throw inside modelNotFoundMessage and not
    // while the table is built. voiceData fails on the unknown repository before it looks at the
    // voice, and cloneVoice on the missing encoder before it looks at the samples.
    const std::vector<std::pair<std::function<void()>, std::string>> accessors{
        {[&] { fresh.stateModels(); }, "PocketTTS state models not loaded"},
        {[&] { fresh.condStep(); }, "PocketTTS cond_step model not loaded"},
        {[&] { fresh.condPrefill(); }, "PocketTTS cond_prefill model not loaded"},
        {[&] { fresh.flowlmStep(); }, "PocketTTS flowlm_step model not loaded"},
        {[&] { fresh.flowDecoder(); }, "PocketTTS flow_decoder model not loaded"},
        {[&] { fresh.mimiDecoder(); }, "PocketTTS mimi_decoder model not loaded"},
        {[&] { fresh.mimiEncoder(); }, "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first."},
        {[&] { fresh.condStepLayerKeys(); }, "PocketTTS cond_step layer keys not discovered"},
        {[&] { fresh.flowLMStepLayerKeys(); }, "PocketTTS flowlm_step layer keys not discovered"},
        {[&] { fresh.mimiDecoderKeys(); }, "PocketTTS mimi_decoder keys not discovered"},
        {[&] { fresh.constants(); }, "PocketTTS constants not loaded"},
        {[&] { fresh.repoDir(); }, "PocketTTS repository not loaded"},
        {[&] { fresh.voiceData("alba"); }, "PocketTTS repository not loaded"},
        {[&] { fresh.cloneVoice(std::vector<float>(24000)); },
         "Mimi encoder not loaded. Call loadMimiEncoderIfNeeded() first."},
    };
    for (const auto& [call, message] : accessors) {
        EXPECT_EQ(modelNotFoundMessage(call), message);
    }
    // These two answer instead of throwing, so a caller can ask them before a load.
    EXPECT_FALSE(fresh.hasCondPrefill());
    EXPECT_EQ(fresh.condPrefillStepLayerKeys(), std::nullopt);
    // The encoders are on disk, but the store does not know the pack yet.
    EXPECT_FALSE(fresh.isMimiEncoderAvailable());
    // The load tells the store where the pack lies, which is what makes the encoder files
    // findable. Available means found on disk; the encoder itself is loaded by a separate call.
    fresh.loadIfNeeded();
    EXPECT_TRUE(fresh.isMimiEncoderAvailable());
}

TEST_F(PocketTtsModelStoreTest, ALoadThatFailsIsTriedAgainByTheNextCall) {
    // A 24-layer language over a pack of six-layer models: discovery fails after the models loaded.
    ScriptedPocketTtsPack::Options options;
    options.language = "german_24l";
    const ScriptedPocketTtsPack pack(options);
    pack.write(modelsRoot());
    PocketTtsModelStore failing = store(PocketTtsLanguage::german24L);
    // Two rounds, because a store that wrongly counted itself as loaded after the first failure
    // would return from the second call without an error.
    for (int call = 0; call < 2; ++call) {
        EXPECT_THROW(failing.loadIfNeeded(), PocketTtsLayerKeys::DiscoveryError);
        // The conditioner did load before discovery failed, yet it cannot be reached: a failed
        // load hands out neither models nor constants.
        EXPECT_EQ(modelNotFoundMessage([&] { failing.condStep(); }), "PocketTTS cond_step model not loaded");
        EXPECT_EQ(modelNotFoundMessage([&] { failing.constants(); }), "PocketTTS constants not loaded");
    }
    // The pack folder is known as soon as the downloader returned it.
    EXPECT_EQ(failing.repoDir(), modelsRoot() / "Models/pocket-tts/v2.1/german_24l");
    const std::vector<std::string> all = lines();
    // One line for each attempt, so the second call loads the models again and does not just
    // repeat a remembered error.
    EXPECT_EQ(std::count(all.begin(), all.end(), "Loaded cond_prefill.mlmodelc (computeUnits=all)"), 2);
}

TEST_F(PocketTtsModelStoreTest, AVoiceIsFetchedAndLoadedOncePerStore) {
    const ScriptedPocketTtsPack pack;
    pack.write(modelsRoot());
    PocketTtsModelStore loaded = store();
    loaded.loadIfNeeded();
    // alba came with the pack, so neither of its two calls adds to the request count checked at
    // the end.
    const auto alba = loaded.voiceData("alba");
    EXPECT_EQ(loaded.voiceData("alba"), alba);
    EXPECT_EQ(alba->cacheSnapshot->layers.size(), 6U);

    std::vector<tamsel::testing::SafetensorsTestTensor> tensors;
    // Builds a voice for the six layers of english. A cache holds 2 * 1 * 1 * 16 * 64 = 2048
    // floats, and its third dimension and the offset both say one position, which is the
    // cacheSeqLen expected below.
    for (int layer = 0; layer < 6; ++layer) {
        const std::string name = "transformer.layers." + std::to_string(layer) + ".self_attn/";
        tensors.push_back({name + "cache",
                           "F32",
                           {2, 1, 1, 16, 64},
                           tamsel::testing::littleEndianBytes(std::vector<float>(2048))});
        tensors.push_back({name + "offset", "I64", {1}, tamsel::testing::littleEndianBytes(std::int64_t{1})});
    }
    // Published on the hub but not written to the pack, so the store has to fetch it when it is
    // asked for.
    hub_.addFile("Ravensk/pocket-tts-coreml", "v2.1/english/constants_bin/cosette.safetensors",
                 tamsel::testing::safetensorsBytes(tensors));
    EXPECT_EQ(loaded.voiceData("cosette")->cacheSnapshot->cacheSeqLen, 1);
    EXPECT_EQ(loaded.voiceData("cosette")->cacheSnapshot->cacheSeqLen, 1);
    // Two calls for cosette and two for alba come to a single request.
    EXPECT_EQ(hub_.requests().size(), 1U);
}

TEST_F(PocketTtsModelStoreTest, CloningUsesThePacksOwnEncoderOrTheSharedOneWithItsProjection) {
    const std::vector<float> recording(48000, 0.1F);
    {
        // english always clones with the shared encoder, reprojected.
        const ScriptedPocketTtsPack pack;
        pack.write(modelsRoot());
        PocketTtsModelStore english = store();
        english.loadIfNeeded();
        english.loadMimiEncoderIfNeeded();
        EXPECT_TRUE(logged("Loading Mimi encoder for voice cloning..."));
        EXPECT_TRUE(loggedStarting("Mimi encoder loaded in "));
        // 48000 samples give a prompt of 25, one for every 1920 samples.
        EXPECT_EQ(english.cloneVoice(recording).promptLength, 25);
        EXPECT_EQ(pack.calls("mimi_encoder"), 1U);
        // A repeated call must find the encoder in place, which the single "Loading" line
        // confirms.
        english.loadMimiEncoderIfNeeded();
        const std::vector<std::string> all = lines();
        EXPECT_EQ(std::count(all.begin(), all.end(), "Loading Mimi encoder for voice cloning..."), 1);
    }
    {
        // Another language uses the pack's own encoder and no projection, even when its files are missing.
        ScriptedPocketTtsPack::Options options;
        options.language = "german";
        options.withProjectionFiles = false;
        const ScriptedPocketTtsPack pack(options);
        pack.write(modelsRoot());
        PocketTtsModelStore german = store(PocketTtsLanguage::german);
        german.loadIfNeeded();
        german.loadMimiEncoderIfNeeded();
        EXPECT_TRUE(logged("Loading pack-local Mimi encoder (german)..."));
        const PocketTtsVoiceData voice = german.cloneVoice(recording);
        // With 1024 values to a frame, this is the first value of frame 3. The scripted encoder's
        // output has the frame number there, so exactly 3.0 means that no projection was applied.
        EXPECT_EQ(voice.audioPrompt[1024 * 3], 3.0F);
        // The projection files are absent in this pack, and that is no reason for a warning while
        // the pack has its own encoder.
        EXPECT_TRUE(warnings(storeCategory).empty());
    }
}

TEST_F(PocketTtsModelStoreTest, WrongSizedOrMissingProjectionFilesLeaveCloningUnprojected) {
    // 24 layers are needed because discovery compares the models with the language's layer count.
    // Leaving out the pack's encoder forces the shared one, which is the path that wants the
    // projection files.
    ScriptedPocketTtsPack::Options options;
    options.language = "french_24l";
    options.layers = 24;
    options.withPackEncoder = false;
    options.voicePositions = 1;
    const ScriptedPocketTtsPack pack(options);
    const fs::path folder = pack.write(modelsRoot());
    const fs::path weight = folder / "constants_bin/speaker_proj_weight.bin";
    // One float short: the expected 131072 bytes are 32768 floats of 4 bytes.
    tamsel::testing::writeFile(weight, std::string(131068, '\0'));
    PocketTtsModelStore french = store(PocketTtsLanguage::french24L);
    french.loadIfNeeded();
    french.loadMimiEncoderIfNeeded();
    const std::string languageWarning = "PocketTTS speaker projection assets missing for french_24l (need "
                                        "encoder_recover_pinv.bin at repo root "
                                        "and speaker_proj_weight.bin in constants_bin). Live voice cloning "
                                        "will not place the voice correctly "
                                        "until they are available.";
    const std::vector<float> recording(24000, 0.1F);
    // Unprojected, the encoder's frames are the voice.
    EXPECT_EQ(french.cloneVoice(recording).audioPrompt[1024 * 5], 5.0F);
    // The short file is treated as if it were absent, so the size warning is followed by the
    // general one, and the voice is still returned.
    EXPECT_EQ(
        warnings(storeCategory),
        (std::vector<std::string>{
            "PocketTTS projection file speaker_proj_weight.bin has 131068 bytes, expected 131072; ignoring.",
            languageWarning}));

    // A missing file is no size warning; the projection is looked for again on every cloning.
    fs::remove(weight);
    // Adds just the language warning, which brings the total from two to three.
    french.cloneVoice(recording);
    EXPECT_EQ(warnings(storeCategory).size(), 3U);
    EXPECT_EQ(warnings(storeCategory).back(), languageWarning);

    // Now the size is right, and the same store uses the file without another load: the value in
    // frame 5 is no longer the encoder's own, and no warning is added.
    tamsel::testing::writeFile(weight, tamsel::testing::littleEndianBytes(std::vector<float>(32768, 0.001F)));
    EXPECT_NE(french.cloneVoice(recording).audioPrompt[1024 * 5], 5.0F);
    EXPECT_EQ(warnings(storeCategory).size(), 3U);
}

} // namespace
} // namespace sonqua
