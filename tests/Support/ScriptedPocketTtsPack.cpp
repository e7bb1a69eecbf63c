/*
 * Plays a PocketTTS model pack: `write` lays out the bundles, tokenizer, tables and voice file,
 * and one back end class answers for all of the bundles according to its role. The answers are
 * simple functions of the inputs, so a test can follow positions, latents and decoder state from
 * one model to the next. Conditioning calls record the position they reach and restart the step
 * count that decides when end of speech is signalled. All back ends share one block of counters,
 * guarded by a mutex. The bundles refer to back ends by registered name, so the object must
 * outlive their loading.
 */
#include "tests/Support/ScriptedPocketTtsPack.h"

#include <map>
#include <mutex>
#include <utility>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/MultiArray.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/SafetensorsWriter.h"
#include "tests/Support/ScriptedBackends.h"
#include "tests/Support/SentencePieceModelWriter.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

const auto f32 = MultiArrayDataType::float32;
// The combined form puts the two caches of a layer in one array with a leading dimension of 2; the
// split form is one of them alone, passed once as "k_cache" and once as "v_cache".
const std::vector<std::size_t> combinedCache{2, 1, 512, 16, 64};
const std::vector<std::size_t> splitCache{1, 512, 16, 64};
constexpr std::size_t width = 1024;
constexpr std::size_t encoderSamples = 240000;

// Copies as many values as both sides have. Surplus values are dropped, and elements beyond
// `values` keep what `MultiArray::make` put there, which is what callers passing an empty list
// get.
std::shared_ptr<MultiArray> filled(std::vector<std::size_t> shape, const std::vector<float>& values) {
    auto array = MultiArray::make(std::move(shape), f32);
    for (std::size_t index = 0; index < values.size() && index < array->count(); ++index) {
        array->data<float>()[index] = values[index];
    }
    return array;
}

// Positions and offsets travel as float32, which holds whole numbers exactly up to 2^24, far
// beyond the 512 positions of a cache.
std::shared_ptr<MultiArray> number(double value) {
    return filled({1}, {static_cast<float>(value)});
}

// Adds no separator, so the prefix must bring its own: "k_cache" gives "k_cache0" but "new_cache_"
// gives "new_cache_0".
std::string layerName(const std::string& prefix, int layer) {
    return prefix + std::to_string(layer);
}

} // namespace

// `options` is filled in before registration and then only read, so it needs no lock; the other
// fields are touched under `mutex`. `steps` runs over the whole life of the pack, while
// `stepsSinceConditioning` starts again at 0 with each conditioning call.
struct ScriptedPocketTtsPack::Shared {
    Options options;
    mutable std::mutex mutex;
    std::map<std::string, std::size_t> calls;
    std::vector<double> conditionedPositions;
    std::size_t stepsSinceConditioning = 0;
    std::size_t steps = 0;
    std::function<void(std::size_t)> stepHook;

    void count(const std::string& role) {
        const std::scoped_lock lock(mutex);
        ++calls[role];
    }
    void conditioned(double position) {
        const std::scoped_lock lock(mutex);
        conditionedPositions.push_back(position);
        // Makes `eosStep` count from the latest conditioning, so every chunk of text gets its own
        // end of speech.
        stepsSinceConditioning = 0;
    }
    // The end-of-speech logit of the next step.
    float step() {
        std::function<void(std::size_t)> hook;
        std::size_t before = 0;
        std::size_t inChunk = 0;
        {
            // The hook is copied here and run after the lock is released. It may therefore call
            // `calls` or `setStepHook` itself, which would deadlock on this non-recursive mutex if
            // the lock were still held.
            const std::scoped_lock lock(mutex);
            hook = stepHook;
            before = steps++;
            inChunk = stepsSinceConditioning++;
        }
        if (hook) {
            // Gets the number of steps taken before this one, so 0 on the first. It runs before
            // the step's answer is returned, and a hook that blocks holds the step up.
            hook(before);
        }
        // With `eosStep` 2 the third step after conditioning answers 0 and the others -10. Without
        // `eosStep` no step signals the end.
        return options.eosStep && static_cast<std::size_t>(*options.eosStep) == inChunk ? 0.0F : -10.0F;
    }
};

namespace {

// Serves every bundle of the pack. The role chosen at registration selects the branch in
// `predict`, and the input and output names used there must match those `write` declares.
class PackBackend : public platform::ModelBackend {
public:
    PackBackend(std::shared_ptr<ScriptedPocketTtsPack::Shared> shared, std::string role,
                std::optional<std::string> functionName)
        : shared_(std::move(shared)), role_(std::move(role)), functionName_(std::move(functionName)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // The stateful bundle has one back end for two functions, so its function name becomes the
        // role, with "generate" as the default. Its calls are thus counted under "prefill" and
        // "generate" instead of "state".
        const std::string role = role_ == "state" ? functionName_.value_or("generate") : role_;
        shared_->count(role);
        const int layers = shared_->options.layers;
        DictionaryFeatureProvider outputs;
        if (role == "conditioner" || role == "flowlm") {
            // The form is recognised from the inputs, since both forms of a bundle share a back
            // end and a role.
            const bool split = inputs.multiArray("k_cache0") != nullptr;
            // A conditioning call advances by the number of valid rows, a language model step by
            // one.
            const double fed = role == "conditioner" ? inputs.multiArray("valid_len")->number(0) : 1;
            double position = 0;
            for (int layer = 0; layer < layers; ++layer) {
                // Each layer advances from its own input position: 125 with 10 valid rows becomes
                // 135. After the loop `position` holds the last layer's value, and that is the one
                // recorded for a conditioning call.
                position = inputs.multiArray(layerName("position", layer))->number(0) + fed;
                if (split) {
                    // Caches are handed back untouched; only the positions show progress. Note the
                    // naming: split outputs end in the bare layer number, combined ones have an
                    // underscore before it.
                    outputs.set(layerName("new_k_cache", layer),
                                FeatureValue(inputs.multiArray(layerName("k_cache", layer))));
                    outputs.set(layerName("new_v_cache", layer),
                                FeatureValue(inputs.multiArray(layerName("v_cache", layer))));
                    outputs.set(layerName("new_position", layer), FeatureValue(number(position)));
                } else {
                    outputs.set(layerName("new_cache_", layer),
                                FeatureValue(inputs.multiArray(layerName("cache", layer))));
                    outputs.set(layerName("new_position_", layer), FeatureValue(number(position)));
                }
            }
            if (role == "conditioner") {
                shared_->conditioned(position);
            } else {
                const float logit = shared_->step();
                // Only the end-of-speech value is scripted here; the transformer output is just an
                // array of the right shape.
                outputs.set(split ? "transformer_out" : "out", FeatureValue(filled({1, 1, width}, {})));
                outputs.set(split ? "is_eos" : "logit", FeatureValue(filled({1, 1, 1}, {logit})));
            }
        } else if (role == "prefill") {
            // The stateful form has a single position for all layers, and its caches live in the
            // model state, which this back end doesn't read.
            const double position =
                inputs.multiArray("position")->number(0) + inputs.multiArray("valid_len")->number(0);
            shared_->conditioned(position);
            outputs.set("new_position", FeatureValue(number(position)));
        } else if (role == "generate") {
            const float logit = shared_->step();
            // "generate" returns no position, so the caller has to advance its own between steps.
            outputs.set("latent_final", FeatureValue(inputs.multiArray("latent_init")));
            outputs.set("is_eos", FeatureValue(filled({1}, {logit})));
        } else if (role == "flow_decoder") {
            // Passing the initial latent through unchanged lets a test trace it into the audio of
            // "mimi_decoder".
            outputs.set("latent_final", FeatureValue(inputs.multiArray("latent_init")));
        } else if (role == "mimi_decoder") {
            const double decoded = inputs.multiArray("attn0_offset")->number(0);
            // Every sample repeats the first latent value except sample 0, which holds the
            // incoming offset. A first latent value of 0.5 at offset 4 gives 4, 0.5, 0.5 and so
            // on, with 5 as the next offset, so the audio shows both which latent was decoded and
            // whether the state was carried over.
            std::vector<float> audio(1920, static_cast<float>(inputs.multiArray("latent")->number(0)));
            audio[0] = static_cast<float>(decoded);
            outputs.set("audio", FeatureValue(filled({1, 1, 1920}, audio)));
            outputs.set("attn0_offset", FeatureValue(number(decoded + 1)));
        } else {
            // Reached by "mimi_encoder", the registered role without a branch of its own. The
            // audio is ignored; row f of the answer is filled with the number f, which makes cut
            // or reordered rows easy to spot.
            const std::size_t frames = shared_->options.encoderFrames;
            std::vector<float> conditioning(frames * width);
            for (std::size_t frame = 0; frame < frames; ++frame) {
                std::fill_n(conditioning.begin() + static_cast<std::ptrdiff_t>(frame * width), width,
                            static_cast<float>(frame));
            }
            outputs.set("conditioning", FeatureValue(filled({1, frames, width}, conditioning)));
        }
        return outputs;
    }

private:
    std::shared_ptr<ScriptedPocketTtsPack::Shared> shared_;
    std::string role_;
    std::optional<std::string> functionName_;
};

} // namespace

ScriptedPocketTtsPack::ScriptedPocketTtsPack() : ScriptedPocketTtsPack(Options{}) {}

ScriptedPocketTtsPack::ScriptedPocketTtsPack(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    shared_->options = options_;
    // `write` picks back ends by their index in this list, so a new role belongs at the end unless
    // the indexes there change too.
    for (const char* role :
         {"conditioner", "flowlm", "flow_decoder", "mimi_decoder", "mimi_encoder", "state"}) {
        std::string name = uniqueBackendName("scripted-pocket-tts", role);
        // The factory captures the shared block and the role by value and not the pack itself, so
        // back ends it made don't depend on this object. The function name is known only when a
        // model is loaded and comes from the context.
        platform::ModelBackendRegistry::add(
            name, [shared = shared_, role = std::string(role)](const platform::ModelBackendContext& context) {
                return std::make_unique<PackBackend>(shared, role, context.functionName);
            });
        backendNames_.push_back(std::move(name));
    }
}

// After this the names in bundles already written no longer lead to a registered back end.
ScriptedPocketTtsPack::~ScriptedPocketTtsPack() {
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

// Writes the pack under "Models/pocket-tts/v2.1/<language>" and returns that folder. A few files
// go one level up into `repo`, outside the language folder, so the returned path doesn't cover
// everything written.
fs::path ScriptedPocketTtsPack::write(const fs::path& cacheRoot) const {
    const fs::path repo = cacheRoot / "Models" / "pocket-tts";
    const fs::path pack = repo / ("v2.1/" + options_.language);
    const fs::path constants = pack / "constants_bin";
    const int layers = options_.layers;
    const auto backend = [this](std::size_t index) { return backendNames_[index]; };

    // Declares the per-layer names that `predict` reads and sets, so a change to a name has to be
    // made in both places. "position" is an input in both forms.
    const auto conditioner = [&](bool split) {
        FakeModelBundle bundle;
        bundle.backend(backend(0)).input("conditioning", f32, {1, 256, width}).input("valid_len", f32, {1});
        for (int layer = 0; layer < layers; ++layer) {
            if (split) {
                bundle.input(layerName("k_cache", layer), f32, splitCache)
                    .input(layerName("v_cache", layer), f32, splitCache)
                    .output(layerName("new_k_cache", layer), f32, splitCache)
                    .output(layerName("new_v_cache", layer), f32, splitCache)
                    .output(layerName("new_position", layer), f32, {1});
            } else {
                bundle.input(layerName("cache", layer), f32, combinedCache)
                    .output(layerName("new_cache_", layer), f32, combinedCache)
                    .output(layerName("new_position_", layer), f32, {1});
            }
            bundle.input(layerName("position", layer), f32, {1});
        }
        return bundle;
    };
    const auto flowLM = [&](bool split) {
        FakeModelBundle bundle;
        bundle.backend(backend(1)).input("sequence", f32, {1, 1, 32});
        // Only the combined form takes "bos_emb"; the back end doesn't read it.
        if (!split) {
            bundle.input("bos_emb", f32, {32});
        }
        for (int layer = 0; layer < layers; ++layer) {
            if (split) {
                bundle.input(layerName("k_cache", layer), f32, splitCache)
                    .input(layerName("v_cache", layer), f32, splitCache)
                    .output(layerName("new_k_cache", layer), f32, splitCache)
                    .output(layerName("new_v_cache", layer), f32, splitCache)
                    .output(layerName("new_position", layer), f32, {1});
            } else {
                bundle.input(layerName("cache", layer), f32, combinedCache)
                    .output(layerName("new_cache_", layer), f32, combinedCache)
                    .output(layerName("new_position_", layer), f32, {1});
            }
            bundle.input(layerName("position", layer), f32, {1});
        }
        bundle.output(split ? "transformer_out" : "out", f32, {1, 1, width})
            .output(split ? "is_eos" : "logit", f32, {1, 1, 1});
        return bundle;
    };
    // Both conditioner bundles share back end 0 and the three language model bundles share back
    // end 1, so `calls` gives one total per role and doesn't tell which bundle ran.
    conditioner(false).writeCompiled(pack, "cond_prefill");
    conditioner(true).writeCompiled(pack, "cond_prefill_ane");
    flowLM(false).writeCompiled(pack, "flowlm_step");
    flowLM(false).writeCompiled(pack, "flowlm_stepv2");
    flowLM(true).writeCompiled(pack, "flowlm_step_ane");
    FakeModelBundle()
        .backend(backend(2))
        .input("transformer_out", f32, {1, width})
        .input("latent_init", f32, {1, 32})
        .output("latent_final", f32, {1, 32})
        .writeCompiled(pack, "flow_decoder_fused");
    FakeModelBundle()
        .backend(backend(3))
        .input("latent", f32, {1, 32})
        .input("attn0_offset", f32, {1})
        .output("audio", f32, {1, 1, 1920})
        .output("attn0_offset", f32, {1})
        .writeCompiled(pack, "mimi_decoder");
    // Kept in a variable because the same bundle may be written twice: always into the repository
    // folder, and into the pack as well when `withPackEncoder` is set. Both count as
    // "mimi_encoder".
    FakeModelBundle encoder;
    encoder.backend(backend(4))
        .input("audio", f32, {1, 1, encoderSamples})
        .output("conditioning", f32, {1, options_.encoderFrames, width});
    encoder.writeCompiled(repo, "mimi_encoderv2");
    if (options_.withPackEncoder) {
        encoder.writeCompiled(pack, "mimi_encoderv3");
    }
    // Adds two float16 states per layer to a function. Both functions need the same set, since
    // "generate" continues from the caches that "prefill" filled.
    const auto withStates = [layers](FakeModelBundle features) {
        for (int layer = 0; layer < layers; ++layer) {
            features.state(layerName("k_cache", layer), MultiArrayDataType::float16, splitCache)
                .state(layerName("v_cache", layer), MultiArrayDataType::float16, splitCache);
        }
        return features;
    };
    FakeModelBundle prefill;
    prefill.input("conditioning", f32, {1, 256, width})
        .input("valid_len", f32, {1})
        .input("position", f32, {1})
        .output("new_position", f32, {1});
    FakeModelBundle generate;
    generate.input("sequence", f32, {1, 1, 32})
        .input("latent_init", f32, {1, 32})
        .input("position", f32, {1})
        .output("latent_final", f32, {1, 32})
        .output("is_eos", f32, {1});
    // These function names double as roles in `PackBackend`, so renaming one would send its calls
    // to the wrong branch.
    FakeModelBundle()
        .backend(backend(5))
        .function("prefill", withStates(prefill))
        .function("generate", withStates(generate))
        .writeCompiled(pack, "pocket_state");

    // One piece for the word mark and one for each printable ASCII character from '!' to '~', 95
    // in all. A character's piece index is its code minus 32, so 'A' (65) is piece 33. The loop
    // ends because 127 still fits in a signed char.
    std::vector<SentencePieceModelPiece> pieces{{"\u2581", -1}};
    for (char character = '!'; character <= '~'; ++character) {
        pieces.push_back({std::string(1, character), -1});
    }
    writeFile(constants / "tokenizer.model", sentencePieceModel(pieces, false));
    std::vector<float> table(pieces.size() * width);
    for (std::size_t index = 0; index < table.size(); ++index) {
        // The integer division must come before the cast: it yields the row, so row 33 holds 0.33
        // in all 1024 columns and an embedding reveals which row it was taken from. The table has
        // one row per piece and grows with the list above.
        table[index] = static_cast<float>(index / width) / 100.0F;
    }
    writeFile(constants / "text_embed_table.bin", littleEndianBytes(table));
    writeFile(constants / "bos_emb.bin", littleEndianBytes(std::vector<float>(32, 0.5F)));
    if (options_.withBosBeforeVoice) {
        writeFile(constants / "bos_before_voice.bin", littleEndianBytes(std::vector<float>(width, 0.25F)));
    }
    // One option controls two files in different folders: the projection lies with the constants,
    // the other in the repository folder.
    if (options_.withProjectionFiles) {
        writeFile(constants / "speaker_proj_weight.bin",
                  littleEndianBytes(std::vector<float>(32768, 0.001F)));
        writeFile(repo / "encoder_recover_pinv.bin", littleEndianBytes(std::vector<float>(32768, 0.001F)));
    }
    std::vector<SafetensorsTestTensor> voice;
    // The 64-bit type matters twice: it is a dimension of the cache tensor and also the 8 bytes
    // written for the I64 "offset".
    const auto positions = static_cast<std::int64_t>(options_.voicePositions);
    for (int layer = 0; layer < layers; ++layer) {
        const std::string prefix = "transformer.layers." + std::to_string(layer) + ".self_attn/";
        // The cache covers `voicePositions` positions, not the 512 of the model inputs. Each
        // position takes 2 × 16 × 64 = 2048 values, so 100 positions need 204800, and the data
        // must match the shape exactly.
        voice.push_back(
            {prefix + "cache",
             "F32",
             {2, 1, positions, 16, 64},
             littleEndianBytes(std::vector<float>(static_cast<std::size_t>(positions) * 2048, 0.125F))});
        voice.push_back({prefix + "offset", "I64", {1}, littleEndianBytes(positions)});
    }
    writeFile(constants / "alba.safetensors", safetensorsBytes(voice));
    return pack;
}

std::size_t ScriptedPocketTtsPack::calls(const std::string& role) const {
    const std::scoped_lock lock(shared_->mutex);
    // Looks the role up without inserting it. A role that was never called gives 0, and so does a
    // misspelled one.
    const auto found = shared_->calls.find(role);
    return found == shared_->calls.end() ? 0 : found->second;
}

std::vector<double> ScriptedPocketTtsPack::conditionedPositions() const {
    const std::scoped_lock lock(shared_->mutex);
    return shared_->conditionedPositions;
}

// Replaces the previous hook, and an empty function removes it. A step that has already taken its
// copy still runs the old one.
void ScriptedPocketTtsPack::setStepHook(std::function<void(std::size_t)> hook) {
    const std::scoped_lock lock(shared_->mutex);
    shared_->stepHook = std::move(hook);
}

} // namespace tamsel::testing
