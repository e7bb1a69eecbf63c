/*
 * Checks the key/value cache of the PocketTTS synthesizer, from capacity and position rules to a
 * full prefill. The first tests build states directly, empty, from a snapshot or as a clone, and
 * read single numbers back at computed flat offsets. They cover both layouts: combined, with keys
 * and values in one array per layer, and split, with the values in vCaches. The later tests run
 * the prefill functions against scripted models that leave a mark at each position fed, so the
 * order of the tokens can be read from the cache. Refusals are compared by their text through
 * processingFailure.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/ML/Model.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/TTS/PocketTTS/PocketTTSError.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerCache.h"
#include "tests/Sonqua/TTS/PocketTTS/PocketTtsProcessingFailure.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using namespace PocketTtsSynthesizer;
using platform::MultiArray;
using platform::MultiArrayDataType;
using tamsel::testing::FakeModelBackend;
using tamsel::testing::FakeModelBundle;
using testing::processingFailure;

// Numbers held for one position in the keys or in the values: 16 * 64, the last two axes of the
// shapes below.
constexpr std::size_t width = 1024;
// The leading 2 separates keys from values, so the keys of position p start at flat index p * 1024
// and its values at (512 + p) * 1024.
const std::vector<std::size_t> combinedShape{2, 1, 512, 16, 64};
const std::vector<std::size_t> splitShape{1, 512, 16, 64};

// Builds a state with counters but no cache arrays, which is enough for kvCachePosition. Each
// value stands for the counter of one layer.
KVCacheState withCounters(std::vector<double> values) {
    KVCacheState state;
    for (double value : values) {
        state.positions.push_back(FakeModelBackend::array(MultiArrayDataType::float32, {1}, {value}));
    }
    return state;
}

TEST(PocketTtsKVCacheTest, CapacityAndPositionChecks) {
    // All three calls end exactly at 512, which still fits. A throw here fails the test.
    validateKVCacheCapacity(500, 12);
    validateKVCacheCapacity(512, 0);
    validateKVCacheCapacity(511, 1);
    // 500 + 13 = 513, one position over the capacity.
    EXPECT_EQ(processingFailure([] { validateKVCacheCapacity(500, 13); }),
              "PocketTTS KV cache capacity exceeded: position 500, requested 13 additional position(s), "
              "capacity 512");
    // Negative counts and positions are refused too. Only the refusal is checked, not its wording.
    EXPECT_NE(processingFailure([] { validateKVCacheCapacity(0, -1); }), "no error");
    EXPECT_NE(processingFailure([] { validateKVCacheCapacity(-1, 0); }), "no error");

    // Counters are truncated before they are compared: 3.2 and 3.9 both give 3 and agree. Rounding
    // would give 3 and 4 and fail as inconsistent.
    EXPECT_EQ(kvCachePosition(withCounters({3.2, 3.9})), 3);
    EXPECT_EQ(processingFailure([] { kvCachePosition(KVCacheState{}); }),
              "PocketTTS KV cache state has no position counters");
    EXPECT_EQ(processingFailure([] {
                  kvCachePosition(withCounters({3, 4}));
              }),
              "PocketTTS KV cache layer positions are inconsistent");
    // A counter no position can be is refused instead of converted.
    for (double value : {std::nan(""), std::numeric_limits<double>::infinity(), 3e9, -3e9}) {
        // NaN and infinity have no integer value, while 3e9 and -3e9 are finite but lie outside
        // the range of a 32-bit int, so both kinds of bad counter are covered.
        EXPECT_EQ(processingFailure([&] { kvCachePosition(withCounters({value})); }),
                  "PocketTTS KV cache position counter is not a valid position")
            << value;
    }
}

TEST(PocketTtsKVCacheTest, NewCachesTakeTheLayoutAndSnapshotsFillTheirStart) {
    // The second argument picks the layout: false is combined, which leaves vCaches unset, and
    // true is split.
    const KVCacheState combined = emptyKVCacheState(2, false);
    ASSERT_EQ(combined.caches.size(), 2U);
    EXPECT_FALSE(combined.vCaches);
    EXPECT_EQ(combined.caches[1]->shape(), combinedShape);
    EXPECT_EQ(kvCachePosition(combined), 0);
    const KVCacheState split = emptyKVCacheState(1, true);
    ASSERT_TRUE(split.vCaches);
    EXPECT_EQ(split.caches[0]->shape(), splitShape);
    EXPECT_EQ((*split.vCaches)[0]->shape(), splitShape);

    // Keys 1, 2, … then values −1, −2, … for three positions.
    PocketTtsVoiceCacheSnapshot snapshot{{{std::vector<float>(3 * 2048), 3}}, 3};
    // A snapshot packs its positions without room for more: 3 * 1024 key numbers, followed
    // directly by 3 * 1024 value numbers. The sign tells afterwards which half a restored number
    // came from.
    for (std::size_t index = 0; index < 3 * width; ++index) {
        snapshot.layers[0].cache[index] = static_cast<float>(index + 1);
        snapshot.layers[0].cache[3 * width + index] = -static_cast<float>(index + 1);
    }
    const KVCacheState restored = kvCacheStateFromSnapshot(snapshot, 1, false);
    // The last key number of the third position, at index 3071, holds 3072.
    EXPECT_EQ(restored.caches[0]->number(3 * width - 1), 3.0 * width);
    // The fourth position stays zero. Copying the snapshot as one block would put -1 here, because
    // its values follow its keys directly.
    EXPECT_EQ(restored.caches[0]->number(3 * width), 0.0);
    // The values half starts after the keys of all 512 positions, not after the three that are
    // filled.
    EXPECT_EQ(restored.caches[0]->number(512 * width), -1.0);
    EXPECT_EQ(restored.caches[0]->number(515 * width - 1), -3.0 * width);
    EXPECT_EQ(kvCachePosition(restored), 3);
    // In the split layout the two halves go to separate arrays, and each one starts at index 0.
    const KVCacheState restoredSplit = kvCacheStateFromSnapshot(snapshot, 1, true);
    EXPECT_EQ(restoredSplit.caches[0]->number(0), 1.0);
    EXPECT_EQ((*restoredSplit.vCaches)[0]->number(0), -1.0);

    EXPECT_EQ(processingFailure([&] { kvCachePosition(kvCacheStateFromSnapshot(snapshot, 2, false)); }),
              "voice snapshot layer count 1 != model layer count 2");
    // A snapshot that fills all 512 positions is still accepted, though nothing can be added after
    // it.
    PocketTtsVoiceCacheSnapshot full{{{std::vector<float>(512 * 2048), 512}}, 512};
    EXPECT_EQ(kvCachePosition(kvCacheStateFromSnapshot(full, 1, false)), 512);
    // Only the length is raised and the floats stay at 512 positions. The message about the
    // capacity shows that this check comes before the one on the layer's float count.
    full.cacheSeqLen = 513;
    EXPECT_EQ(processingFailure([&] { kvCacheStateFromSnapshot(full, 1, false); }),
              "voice snapshot seqLen 513 exceeds model capacity 512");
    // The length is 0, so each layer should hold 0 * 2048 = 0 floats. The layers also carry
    // different offsets, 0 and 5, for the last check of this test.
    PocketTtsVoiceCacheSnapshot uneven{{{std::vector<float>(4), 0}, {std::vector<float>(3), 5}}, 0};
    // With layer 0 emptied its size is right, so the refusal has to name layer 1.
    uneven.layers[0].cache.clear();
    EXPECT_EQ(processingFailure([&] { kvCacheStateFromSnapshot(uneven, 2, false); }),
              "voice snapshot layer 1 has 3 floats, expected 0");
    uneven.layers[1].cache.clear();
    // Offsets that differ are taken here; the first position read refuses them.
    EXPECT_EQ(processingFailure([&] { kvCachePosition(kvCacheStateFromSnapshot(uneven, 2, false)); }),
              "PocketTTS KV cache layer positions are inconsistent");
}

TEST(PocketTtsKVCacheTest, ClonesCopyEveryArrayInItsOwnElementType) {
    KVCacheState state = emptyKVCacheState(1, true);
    // Replaces the keys with an array of another element type and shape, so a clone that assumed
    // the usual float32 layout would be noticed. Both numbers are exact in float16.
    state.caches[0] = FakeModelBackend::array(MultiArrayDataType::float16, {2}, {1.5, -2});
    const KVCacheState clone = cloneKVCacheState(state);
    // Compares the pointers: the clone must own another array, not share this one.
    EXPECT_NE(clone.caches[0], state.caches[0]);
    EXPECT_EQ(clone.caches[0]->dataType(), MultiArrayDataType::float16);
    EXPECT_EQ(FakeModelBackend::values(*clone.caches[0]), (std::vector<double>{1.5, -2}));
    (*state.vCaches)[0]->setNumber(0, 9);
    // The 9 written to the original after cloning must not show up in the clone's values.
    EXPECT_EQ((*clone.vCaches)[0]->number(0), 0.0);
}

TEST(PocketTtsKVCacheTest, CacheInputsAndOutputsGoByTheLayoutsNames) {
    const KVCacheState combined = emptyKVCacheState(2, false);
    platform::DictionaryFeatureProvider inputs;
    // The last argument is the number of layers, and each input name ends in its layer's index,
    // counted from 0.
    addCacheInputs(inputs, combined, 2);
    EXPECT_EQ(inputs.featureNames(), (std::set<std::string>{"cache0", "cache1", "position0", "position1"}));
    platform::DictionaryFeatureProvider splitInputs;
    addCacheInputs(splitInputs, emptyKVCacheState(1, true), 1);
    EXPECT_EQ(splitInputs.featureNames(), (std::set<std::string>{"k_cache0", "position0", "v_cache0"}));

    // These keys name the outputs new_k_cacheN, new_v_cacheN and new_positionN for two layers.
    const PocketTtsLayerKeys keys =
        PocketTtsLayerKeys::aneKeys(2, PocketTtsLayerKeys::ModelKind::conditioner);
    const auto marked = [](double value) {
        return FakeModelBackend::array(MultiArrayDataType::float32, {1}, {value});
    };
    // Each output carries its own number, so a mix-up between layers or kinds would show. The
    // values of layer 1 (number 5) are left out on purpose.
    platform::DictionaryFeatureProvider outputs(
        std::map<std::string, std::shared_ptr<MultiArray>>{{"new_k_cache0", marked(1)},
                                                           {"new_v_cache0", marked(2)},
                                                           {"new_position0", marked(3)},
                                                           {"new_k_cache1", marked(4)},
                                                           {"new_position1", marked(6)}});
    KVCacheState split = emptyKVCacheState(2, true);
    EXPECT_EQ(processingFailure([&] { extractCacheOutputs(outputs, split, keys, "cond_step"); }),
              "Missing cond_step v-cache output: new_v_cache1");
    // The first layer is already replaced, the second layer's keys and counter too.
    EXPECT_EQ((*split.vCaches)[0]->number(0), 2.0);
    // The counter of layer 1 has moved although its values were missing. After a throw the state
    // is a mix of old and new arrays and must not be taken for the state before the call.
    EXPECT_EQ(split.positions[1]->number(0), 6.0);

    outputs.set("new_v_cache1", platform::FeatureValue(marked(5)));
    // A combined state takes only the cache and position outputs. The value outputs are present
    // under the same keys but are ignored, and vCaches stays unset.
    KVCacheState combinedState = emptyKVCacheState(2, false);
    extractCacheOutputs(outputs, combinedState, keys, "cond_step");
    EXPECT_EQ(combinedState.caches[1]->number(0), 4.0);
    EXPECT_FALSE(combinedState.vCaches);

    // The failing name belongs to layer 0 and the stage name passed last appears in the message,
    // so an error tells which model lacked which output.
    PocketTtsLayerKeys missingPosition = keys;
    missingPosition.positionKeys[0] = "nothing";
    EXPECT_EQ(processingFailure([&] { extractCacheOutputs(outputs, split, missingPosition, "flowlm_step"); }),
              "Missing flowlm_step position output: nothing");
    // The position name is still wrong as well, so this message shows that the cache output is
    // looked up before the position.
    missingPosition.cacheKeys[0] = "none";
    EXPECT_EQ(
        processingFailure([&] { extractCacheOutputs(outputs, split, missingPosition, "cond_prefill"); }),
        "Missing cond_prefill cache output: none");
}

// Scripted conditioning models over one combined-layout layer: each fed token writes its first value
// at its position of the keys, and the counter advances by the tokens fed.
class ConditioningModels {
public:
    // Scripts both backends, writes a compiled bundle for each, loads the two models and then
    // discovers the output names from the step model's description.
    ConditioningModels() {
        const auto floatType = MultiArrayDataType::float32;
        // Makes the script for either model. The step model has no valid_len input and takes
        // exactly one token, while the batched one reads how many of its rows count.
        const auto script = [](bool batched) {
            return [batched](const FakeModelBackend::Request& request) {
                const auto conditioning = request.inputs.multiArray("conditioning");
                const auto cache = request.inputs.multiArray("cache0");
                const auto position =
                    static_cast<std::size_t>(request.inputs.multiArray("position0")->number(0));
                const std::size_t count =
                    batched ? static_cast<std::size_t>(request.inputs.multiArray("valid_len")->number(0)) : 1;
                for (std::size_t token = 0; token < count; ++token) {
                    // With the counter at 3, token 1 writes the number at conditioning index 1024
                    // to cache index 4 * 1024. Rows from valid_len on are not written.
                    cache->setNumber((position + token) * width, conditioning->number(token * width));
                }
                platform::DictionaryFeatureProvider outputs;
                // The script returns the array it was handed, so marks from earlier calls are
                // kept. The two output names carry no layer index, which is why the keys have to
                // be discovered.
                outputs.set("new_cache_1", platform::FeatureValue(cache));
                // The next call reads this counter back as position0 and goes on writing where
                // this one stopped.
                outputs.set("var_4", platform::FeatureValue(FakeModelBackend::array(
                                         floatType, {1}, {static_cast<double>(position + count)})));
                return outputs;
            };
        };
        step_.setScript(script(false));
        prefill_.setScript(script(true));
        const auto bundle = [&](const FakeModelBackend& backend, std::vector<std::size_t> conditioning,
                                bool batched) {
            FakeModelBundle described;
            described.backend(backend.name())
                .input("conditioning", floatType, std::move(conditioning))
                .input("cache0", floatType, combinedShape)
                .input("position0", floatType, {1})
                .output("new_cache_1", floatType, combinedShape)
                .output("var_4", floatType, {1});
            // valid_len is declared only for the batched model, matching what its script reads.
            if (batched) {
                described.input("valid_len", floatType, {1});
            }
            return described;
        };
        // The two models differ in how many tokens one call takes: 1 here and 256 below.
        stepModel_ =
            platform::Model::load(bundle(step_, {1, 1, width}, false).writeCompiled(folder_.path(), "step"));
        prefillModel_ = platform::Model::load(
            bundle(prefill_, {1, 256, width}, true).writeCompiled(folder_.path(), "prefill"));
        // One set of keys serves both models, because both bundles declare the same output names.
        keys_ = PocketTtsLayerKeys::discover(stepModel_->modelDescription(),
                                             PocketTtsLayerKeys::ModelKind::conditioner, 1, "cond_step");
    }

    const platform::Model& step() const { return *stepModel_; }
    const platform::Model& prefill() const { return *prefillModel_; }
    const PocketTtsLayerKeys& keys() const { return keys_; }
    const FakeModelBackend& stepBackend() const { return step_; }
    const FakeModelBackend& prefillBackend() const { return prefill_; }

private:
    // Members are destroyed in reverse order, so the models are released before the backends and
    // the folder they were loaded from. Keep the folder and the backends declared first.
    tamsel::testing::TemporaryDirectory folder_;
    FakeModelBackend step_;
    FakeModelBackend prefill_;
    std::shared_ptr<platform::Model> stepModel_;
    std::shared_ptr<platform::Model> prefillModel_;
    PocketTtsLayerKeys keys_;
};

// The marks the scripted models wrote at the first positions of the keys.
std::vector<double> marks(const KVCacheState& state, std::size_t count) {
    std::vector<double> values;
    for (std::size_t position = 0; position < count; ++position) {
        // Reads the first key number of each position, the same place the scripts write to.
        values.push_back(state.caches[0]->number(position * width));
    }
    return values;
}

TEST(PocketTtsKVCacheTest, BatchedPrefillFeedsUpTo256TokensACall) {
    const ConditioningModels models;
    KVCacheState state = emptyKVCacheState(1, false);
    // With no tokens to feed, the model is not called at all.
    runCondPrefill({}, 0, state, models.prefill(), models.keys());
    EXPECT_TRUE(models.prefillBackend().calls().empty());

    // 260 rows are supplied but 300 tokens are asked for below. Each float holds its own index,
    // which stays exact because the largest, 266239, is below 2^24.
    std::vector<float> flat(260 * width);
    for (std::size_t index = 0; index < flat.size(); ++index) {
        flat[index] = static_cast<float>(index);
    }
    runCondPrefill(flat, 300, state, models.prefill(), models.keys());
    const std::vector<FakeModelBackend::Call> calls = models.prefillBackend().calls();
    // 300 tokens split into 256 and 44.
    ASSERT_EQ(calls.size(), 2U);
    EXPECT_EQ(calls[0].inputs.at("valid_len").values, (std::vector<double>{256}));
    EXPECT_EQ(calls[1].inputs.at("valid_len").values, (std::vector<double>{44}));
    const std::vector<double>& second = calls[1].inputs.at("conditioning").values;
    // The second call starts with token 256, and 256 * 1024 = 262144.
    EXPECT_EQ(second[0], 262144.0);
    // Row 3 of the second batch is token 256 + 3 = 259, the last one supplied.
    EXPECT_EQ(second[3 * width + 5], static_cast<double>(259 * width + 5));
    // The list ends after 260 tokens: the rest of the batch is zeros.
    EXPECT_EQ(second[4 * width], 0.0);
    // The counter moves by the 300 tokens asked for, not by the 260 supplied.
    EXPECT_EQ(kvCachePosition(state), 300);
    // 300 + 213 = 513, one too many.
    EXPECT_EQ(processingFailure([&] { runCondPrefill(flat, 213, state, models.prefill(), models.keys()); }),
              "PocketTTS KV cache capacity exceeded: position 300, requested 213 additional position(s), "
              "capacity 512");
    // Still two calls: the capacity is checked before the model runs, so a refused prefill writes
    // nothing.
    EXPECT_EQ(models.prefillBackend().calls().size(), 2U);
}

TEST(PocketTtsKVCacheTest, PrefillFeedsBosBeforeVoiceThenTheVoiceThenTheTextInBothModes) {
    PocketTtsVoiceData cloned;
    cloned.promptLength = 2;
    // Two voice frames filled with 100 and 101. With 7 for the leading constant and 200 and 201
    // for the text, each token can be told apart in the cache.
    cloned.audioPrompt.assign(2 * width, 100);
    std::fill(cloned.audioPrompt.begin() + width, cloned.audioPrompt.end(), 101);
    const std::vector<std::vector<float>> text{std::vector<float>(width, 200),
                                               std::vector<float>(width, 201)};
    const std::vector<float> bos(width, 7);
    for (bool batched : {false, true}) {
        // Fresh models for each mode, so the call counts below start at zero.
        const ConditioningModels models;
        platform::LogCapture capture;
        const KVCacheState state = prefillKVCache(cloned, text, bos, models.step(), models.keys(),
                                                  &models.prefill(), models.keys(), batched);
        // The same cache must result whether tokens go one by one or in batches, since both modes
        // share one expected order.
        EXPECT_EQ(marks(state, 5), (std::vector<double>{7, 100, 101, 200, 201})) << batched;
        EXPECT_EQ(kvCachePosition(state), 5);
        // One call for each of the five tokens in step mode. In batched mode there are two calls
        // although five tokens would fit into one, so the tokens are not joined into a single
        // batch.
        EXPECT_EQ(models.stepBackend().calls().size(), batched ? 0U : 5U);
        EXPECT_EQ(models.prefillBackend().calls().size(), batched ? 2U : 0U);
        const std::vector<std::string> messages = capture.messages();
        EXPECT_NE(std::find(messages.begin(), messages.end(), "KV cache prefilled to position 5"),
                  messages.end());
    }
}

TEST(PocketTtsKVCacheTest, PrefillTakesASnapshotOverThePromptAndRefusesShortInputs) {
    const ConditioningModels models;
    PocketTtsVoiceData shipped;
    shipped.promptLength = 4;
    // The snapshot covers 2 positions while promptLength says 4. The snapshot decides where the
    // text goes.
    shipped.cacheSnapshot = PocketTtsVoiceCacheSnapshot{{{std::vector<float>(2 * 2048, 3), 2}}, 2};
    const KVCacheState state = prefillKVCache(shipped, {std::vector<float>(width, 9)}, std::nullopt,
                                              models.step(), models.keys(), nullptr, std::nullopt, false);
    // Positions 0 and 1 hold the snapshot's 3s and the text follows at position 2. The absent
    // leading constant is no error when a snapshot is used.
    EXPECT_EQ(marks(state, 3), (std::vector<double>{3, 3, 9}));

    // No voice at all: the text starts the cache.
    const KVCacheState plain =
        prefillKVCache(PocketTtsVoiceData{}, {std::vector<float>(width, 9)}, std::nullopt, models.step(),
                       models.keys(), nullptr, std::nullopt, true);
    // Batching was asked for but no prefill model was given, so the mark can only come from the
    // step model: a missing prefill model falls back to single steps.
    EXPECT_EQ(marks(plain, 1), (std::vector<double>{9}));

    PocketTtsVoiceData cloned;
    cloned.promptLength = 2;
    // One value short of two frames. The prompt stays short through the next three refusals, which
    // shows the order of the checks: the constant's presence, its length, then the prompt.
    cloned.audioPrompt.assign(2 * width - 1, 1);
    const auto prefill = [&](const std::vector<std::vector<float>>& text,
                             const std::optional<std::vector<float>>& bos) {
        prefillKVCache(cloned, text, bos, models.step(), models.keys(), &models.prefill(), models.keys(),
                       true);
    };
    EXPECT_EQ(processingFailure([&] { prefill({}, std::nullopt); }),
              "PocketTTS v1 cloned-voice prefill requires bos_before_voice constant. Re-download the "
              "language pack to "
              "get constants_bin/bos_before_voice.bin (added in a later language-pack release).");
    EXPECT_EQ(processingFailure([&] { prefill({}, std::vector<float>(1023)); }),
              "bos_before_voice has 1023 floats, expected 1024");
    EXPECT_EQ(processingFailure([&] { prefill({}, std::vector<float>(width)); }),
              "PocketTTS voice prompt holds 2047 values, fewer than 2 frames of 1024");
    // One more value completes the two frames, so the text rows become the next thing to be
    // refused.
    cloned.audioPrompt.resize(2 * width);
    // Row 0 has the right width. The index in the message counts from 0, so the short second row
    // is row 1.
    EXPECT_EQ(processingFailure([&] {
                  prefill({std::vector<float>(width), std::vector<float>(5)}, std::vector<float>(width));
              }),
              "PocketTTS text embedding row 1 holds 5 values, fewer than 1024");
    // Every refusal came before the first model call, even the last one, where the constant and
    // the voice were already valid.
    EXPECT_TRUE(models.prefillBackend().calls().empty());
}

} // namespace
} // namespace sonqua
