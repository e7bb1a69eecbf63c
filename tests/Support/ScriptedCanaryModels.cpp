/*
 * Fakes the four Canary models, preprocessor, encoder, decoder and projection, so that a
 * transcription pipeline can run on scripted tokens. A preprocessor call opens a window record,
 * the encoder completes it, and the decoder then answers with that window's next scripted token,
 * hidden in its output for the projection to turn into logits. On the way the back ends note
 * whether masks, padding and array layout arrived as expected. All of them share one mutex-guarded
 * state, which assumes that windows are processed one after another, in model order.
 */
#include "tests/Support/ScriptedCanaryModels.h"

#include <algorithm>
#include <fstream>
#include <mutex>

#include "Platform/ML/ModelBackend.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/MultiArray.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {
// The declared ports, the scripted arrays and the checks share these sizes, so they must change
// together. The vocabulary is 16 * 1024, which keeps a token's quotient by 1024 below 16.
constexpr std::size_t canaryHidden = 1024;
constexpr std::size_t canaryEncoderFrames = 188;
constexpr std::size_t canaryVocabulary = 16384;
constexpr std::size_t canaryWindowSamples = 240000;
// Every scripted array is padded so that only a read through the strides is right.
constexpr std::size_t canaryRowPadding = 8;
constexpr int canaryEndToken = 3;
} // namespace

// The back ends hold this jointly with the models object. The options are fixed before the first
// registration and read without the lock; the records and the step counter change only under it.
struct ScriptedCanaryModels::Shared {
    Options options;
    mutable std::mutex mutex;
    std::vector<WindowCall> windows;
    std::vector<DecoderCall> decoderCalls;
    std::size_t stepInWindow = 0;
};

namespace {

using CanaryShared = ScriptedCanaryModels::Shared;

void setCanaryOutput(DictionaryFeatureProvider& outputs, const std::string& name,
                     std::shared_ptr<MultiArray> array) {
    // An empty name leaves the output out of the prediction, matching the constructor, which then
    // does not declare the port either.
    if (!name.empty()) {
        outputs.set(name, FeatureValue(std::move(array)));
    }
}

class ScriptedCanaryPreprocessor : public ModelBackend {
public:
    explicit ScriptedCanaryPreprocessor(std::shared_ptr<CanaryShared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto signal = inputs.multiArray("audio_signal");
        const float* samples = signal->data<float>();
        ScriptedCanaryModels::WindowCall call;
        call.audioLength = inputs.multiArray("audio_length")->data<std::int32_t>()[0];
        call.firstSample = samples[0];
        // Clamps the reported length to 0 to 240000, so a negative or oversized one cannot push
        // the start of the padding check outside a full window.
        const auto valid = std::min<std::size_t>(static_cast<std::size_t>(std::max(call.audioLength, 0)),
                                                 canaryWindowSamples);
        // For a length of 160000 this looks at the samples from index 160000 on. A full window has
        // no padding and counts as zero-padded.
        call.paddingIsZero =
            std::all_of(samples + valid, samples + signal->count(), [](float v) { return v == 0.0f; });
        {
            std::lock_guard guard(shared_->mutex);
            shared_->windows.push_back(call);
            // Each window starts its token script from the beginning, so the reset belongs with
            // the new record under one lock.
            shared_->stepInWindow = 0;
        }
        // Mel bin 0 of frame 0 carries the first sample; the length counts 10 ms frames.
        auto processed = MultiArray::make({1, 128, 2}, MultiArrayDataType::float32);
        processed->data<float>()[0] = call.firstSample;
        auto length = MultiArray::make({1}, MultiArrayDataType::int32);
        // One frame per 160 samples plus one: 16000 samples give 101 frames, a full window of
        // 240000 gives 1501.
        length->data<std::int32_t>()[0] = call.audioLength / 160 + 1;
        DictionaryFeatureProvider outputs;
        setCanaryOutput(outputs, shared_->options.processedOutput, processed);
        setCanaryOutput(outputs, shared_->options.processedLengthOutput, length);
        return outputs;
    }

private:
    std::shared_ptr<CanaryShared> shared_;
};

class ScriptedCanaryEncoder : public ModelBackend {
public:
    explicit ScriptedCanaryEncoder(std::shared_ptr<CanaryShared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        {
            std::lock_guard guard(shared_->mutex);
            // Completes the record the preprocessor opened last. There must be one, since back()
            // on an empty vector is undefined.
            ScriptedCanaryModels::WindowCall& window = shared_->windows.back();
            window.featuresLength = inputs.multiArray("features_length")->data<std::int32_t>()[0];
            // The preprocessor put the window's first sample here, so a test can compare the two
            // and see that the features belong to this window.
            window.featuresFirstValue = static_cast<float>(inputs.multiArray("features")->number(0));
        }
        const std::size_t frames = options.encoderFrames;
        // With 188 frames a row takes 196 slots, so unit 2, frame 3 sits at 2 * 196 + 3 = 395.
        const std::size_t rowStride = frames + canaryRowPadding;
        auto storage = MultiArray::make({1, canaryHidden, rowStride}, options.encoderType);
        for (std::size_t h = 0; h < canaryHidden; ++h) {
            for (std::size_t t = 0; t < rowStride; ++t) {
                // The padding would show up as frames if it were read.
                const double value = t < frames ? ScriptedCanaryModels::encoderValue(h, t) : -7.0;
                storage->setNumber(h * rowStride + t, value);
            }
        }
        DictionaryFeatureProvider outputs;
        // The view has the unpadded shape but keeps the padded strides, so code that assumes
        // contiguous rows goes wrong from the second unit on.
        setCanaryOutput(outputs, options.encoderOutput,
                        MultiArray::view(*storage, 0, {1, canaryHidden, frames},
                                         {canaryHidden * rowStride, rowStride, 1}));
        // The length is reported only when a test asks for it, and may differ from the frames
        // really returned.
        if (options.encoderLength) {
            auto length = MultiArray::make({1}, MultiArrayDataType::int32);
            length->setNumber(0, *options.encoderLength);
            outputs.set("encoder_length", FeatureValue(length));
        }
        return outputs;
    }

private:
    std::shared_ptr<CanaryShared> shared_;
};

// The length of the prefix of ones in `values`, and whether nothing but zeros follows it.
std::pair<std::size_t, bool> canaryOpenPrefix(const float* values, std::size_t count) {
    // 1, 1, 0, 0 gives 2 and true; 1, 0, 1 gives 1 and false, because a one follows the gap. All
    // zeros give 0 and true.
    std::size_t open = 0;
    while (open < count && values[open] == 1.0f) {
        ++open;
    }
    return {open, std::all_of(values + open, values + count, [](float v) { return v == 0.0f; })};
}

class ScriptedCanaryDecoder : public ModelBackend {
public:
    explicit ScriptedCanaryDecoder(std::shared_ptr<CanaryShared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        const auto ids = inputs.multiArray("input_ids");
        ScriptedCanaryModels::DecoderCall call;
        // The sequence length is taken from the input's last dimension, so it follows whatever
        // shape the caller passes.
        call.length = ids->shape().back();
        const auto [filled, maskIsPrefix] =
            canaryOpenPrefix(inputs.multiArray("decoder_mask")->data<float>(), call.length);
        call.maskIsPrefix = maskIsPrefix;
        // Copies only the ids the mask opens; what stands in the remaining slots is not recorded.
        call.filledIds.assign(ids->data<std::int32_t>(), ids->data<std::int32_t>() + filled);
        const auto [framesOpen, encoderMaskIsPrefix] =
            canaryOpenPrefix(inputs.multiArray("encoder_mask")->data<float>(), canaryEncoderFrames);
        call.encoderFramesOpen = framesOpen;
        call.encoderMaskIsPrefix = encoderMaskIsPrefix;
        const float* embeddings = inputs.multiArray("encoder_embeddings")->data<float>();
        // The encoder emits units by frames, while this input is read as frames by units. The
        // values are small whole numbers, so exact comparison works, and the first mismatch ends
        // both loops.
        for (std::size_t t = 0; t < canaryEncoderFrames && call.embeddingsTransposed; ++t) {
            for (std::size_t h = 0; h < canaryHidden; ++h) {
                if (embeddings[t * canaryHidden + h] != ScriptedCanaryModels::encoderValue(h, t)) {
                    call.embeddingsTransposed = false;
                    break;
                }
            }
        }

        // The answer once the script has run out. With windowTokens {{5, 6}} and no fill token,
        // window 0 yields 5, 6, 3 and window 1 yields 3 at once.
        int next = options.fillToken.value_or(canaryEndToken);
        {
            std::lock_guard guard(shared_->mutex);
            shared_->decoderCalls.push_back(call);
            // Without any preprocessor call this wraps to the largest value, fails the range test
            // below and leaves the fallback token.
            const std::size_t window = shared_->windows.size() - 1;
            const std::size_t step = shared_->stepInWindow++;
            if (window < options.windowTokens.size() && step < options.windowTokens[window].size()) {
                next = options.windowTokens[window][step];
            }
        }

        // An override makes the output hold more or fewer positions than there were input ids.
        const std::size_t positions = options.decoderPositions.value_or(call.length);
        const std::size_t rowStride = canaryHidden + canaryRowPadding;
        auto storage = MultiArray::make({1, positions, rowStride}, options.decoderType);
        for (std::size_t p = 0; p < positions; ++p) {
            // Only the last filled position carries the real token: with 4 ids filled that is
            // index 3. If the mask opens nothing, no position does.
            const int token = p + 1 == filled ? next : ScriptedCanaryModels::wrongPositionToken;
            // Two small halves keep every id exact in Float16.
            storage->setNumber(p * rowStride, token % 1024);
            storage->setNumber(p * rowStride + 1, token / 1024);
            // Marks the first padding slot. Reading position 1 at offset 1024, as if rows were
            // contiguous, lands on this value instead of a token half.
            storage->setNumber(p * rowStride + canaryHidden, 9999.0);
        }
        DictionaryFeatureProvider outputs;
        setCanaryOutput(outputs, options.decoderOutput,
                        MultiArray::view(*storage, 0, {1, positions, canaryHidden},
                                         {positions * rowStride, rowStride, 1}));
        return outputs;
    }

private:
    std::shared_ptr<CanaryShared> shared_;
};

class ScriptedCanaryProjection : public ModelBackend {
public:
    explicit ScriptedCanaryProjection(std::shared_ptr<CanaryShared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto& options = shared_->options;
        const float* hidden = inputs.multiArray("hidden")->data<float>();
        // Undoes the decoder's split: token 5000 arrives as 904 and 4, and 904 + 4 * 1024 is 5000
        // again.
        const auto token = static_cast<std::size_t>(hidden[0]) + 1024 * static_cast<std::size_t>(hidden[1]);
        auto logits = MultiArray::make({1, canaryVocabulary}, options.logitsType);
        if (options.logitsType == MultiArrayDataType::float16) {
            // Bit pattern 1 is the smallest positive half-precision number, about 6e-8, so a
            // reader that flushes subnormals to zero loses the winning token. The index is capped
            // at 16383 to stay inside the array.
            logits->data<std::uint16_t>()[std::min(token, canaryVocabulary - 1)] = 0x0001;
        } else {
            logits->setNumber(std::min(token, canaryVocabulary - 1), 1.0);
        }
        DictionaryFeatureProvider outputs;
        setCanaryOutput(outputs, options.logitsOutput, logits);
        return outputs;
    }

private:
    std::shared_ptr<CanaryShared> shared_;
};

} // namespace

float ScriptedCanaryModels::encoderValue(std::size_t unit, std::size_t frame) {
    // Ranges from 0 to 1023, which Float16 holds exactly. Unit 18, frame 70 gives 6 + 64 * 2 =
    // 134. The pattern repeats after 64 frames and after 16 units.
    return static_cast<float>(frame % 64 + 64 * (unit % 16));
}

ScriptedCanaryModels::ScriptedCanaryModels() : ScriptedCanaryModels(Options()) {}

ScriptedCanaryModels::ScriptedCanaryModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<CanaryShared>()) {
    // Precedes the registrations, because the back ends take port names, types and scripts from
    // this copy.
    shared_->options = options_;
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    // The order of these four registrations matters: the bundles below pick their back end by
    // index, 0 to 3.
    backendNames_.push_back(
        registerScriptedBackend<ScriptedCanaryPreprocessor>("scripted-canary", "preprocessor", shared_));
    backendNames_.push_back(
        registerScriptedBackend<ScriptedCanaryEncoder>("scripted-canary", "encoder", shared_));
    backendNames_.push_back(
        registerScriptedBackend<ScriptedCanaryDecoder>("scripted-canary", "decoder", shared_));
    backendNames_.push_back(
        registerScriptedBackend<ScriptedCanaryProjection>("scripted-canary", "projection", shared_));

    FakeModelBundle preprocessor;
    preprocessor.backend(backendNames_[0])
        .input("audio_signal", f32, {1, canaryWindowSamples})
        .input("audio_length", i32, {1});
    // Leaving the port undeclared lets a test offer a model that lacks this output.
    if (!options_.processedOutput.empty()) {
        preprocessor.output(options_.processedOutput, f32, {});
    }
    if (!options_.processedLengthOutput.empty()) {
        preprocessor.output(options_.processedLengthOutput, i32, {});
    }
    preprocessor.writeCompiled(folder(), "Preprocessor");

    FakeModelBundle encoder;
    encoder.backend(backendNames_[1]).input("features", f32, {}).input("features_length", i32, {1});
    if (!options_.encoderOutput.empty()) {
        encoder.output(options_.encoderOutput, options_.encoderType, {});
    }
    if (options_.encoderLength) {
        encoder.output("encoder_length", i32, {});
    }
    encoder.writeCompiled(folder(), "Encoder");

    FakeModelBundle decoder;
    // The ids and their mask are declared with the same shape, since the decoder reads as many
    // mask values as there are ids.
    decoder.backend(backendNames_[2])
        .input("input_ids", i32, options_.inputIdsShape)
        .input("decoder_mask", f32, options_.inputIdsShape)
        .input("encoder_embeddings", f32, {1, canaryEncoderFrames, canaryHidden})
        .input("encoder_mask", f32, {1, canaryEncoderFrames});
    if (!options_.decoderOutput.empty()) {
        decoder.output(options_.decoderOutput, options_.decoderType, {});
    }
    decoder.writeCompiled(folder(), "Decoder");

    FakeModelBundle projection;
    projection.backend(backendNames_[3]).input("hidden", f32, {1, canaryHidden});
    if (!options_.logitsOutput.empty()) {
        projection.output(options_.logitsOutput, options_.logitsType, {});
    }
    projection.writeCompiled(folder(), "Projection");

    // The temporary stream closes at the end of this statement, so the vocabulary is on disk
    // before the constructor returns.
    std::ofstream(folder() / "vocab.json") << options_.vocabularyJSON;
}

ScriptedCanaryModels::~ScriptedCanaryModels() {
    // The registry serves the whole process, so names left in it would keep their factories and
    // the shared state alive.
    for (const std::string& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

std::vector<ScriptedCanaryModels::WindowCall> ScriptedCanaryModels::windowCalls() const {
    // The copy is made under the lock, so it holds complete records. A window's encoder fields are
    // filled in only once the encoder has run.
    std::lock_guard guard(shared_->mutex);
    return shared_->windows;
}

std::vector<ScriptedCanaryModels::DecoderCall> ScriptedCanaryModels::decoderCalls() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->decoderCalls;
}

} // namespace tamsel::testing
