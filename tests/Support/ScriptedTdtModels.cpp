/*
 * Runs the four TDT stages on plain arithmetic instead of trained weights, so a decoding loop can
 * be checked against known answers. The preprocessor packs the tokens found in the audio into one
 * code vector per frame, the encoder carries the codes through, the decoder counts tokens and the
 * joint looks that count up in the frame it is given. The constructor writes and loads one bundle
 * per stage, and the destructor removes the registered back ends. Token progress lives only in the
 * state arrays passed between calls; the object the back ends share holds options, call counters
 * and recorded inputs.
 */
#include "tests/Support/ScriptedTdtModels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <limits>
#include <mutex>

#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/MultiArrayCopy.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::ModelBackendContext;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Layout = ScriptedTdtSignal::Layout;
using Shape = std::vector<std::size_t>;

namespace {

constexpr std::size_t frameSamples = ScriptedTdtSignal::samplesPerFrame;
constexpr std::size_t codeWidth = Layout::encoderWidth;
// Width of the decoder's projection and of both its state arrays, so the bundle declarations and
// the decoder back end have to agree on it.
constexpr std::size_t projectionSize = 640;

// Code vectors of a window's frames, frame after frame.
using Codes = std::vector<float>;

// Rounds up, so a single sample past a frame boundary opens another frame. Zero and negative
// lengths give 0 frames, and the early return keeps a negative length from becoming a huge
// unsigned number.
std::size_t framesFor(std::int64_t samples) {
    return samples <= 0 ? 0 : (static_cast<std::size_t>(samples) + frameSamples - 1) / frameSamples;
}

// Reads a length input through number(), whatever its element type. NaN and infinity become 0,
// because casting them to an integer is undefined.
std::int64_t scalar(const MultiArray& array) {
    const double value = array.number(0);
    return std::isfinite(value) ? static_cast<std::int64_t>(value) : 0;
}

// A zero-filled array whose rows are padded with NaN, so a reader that ignores the strides
// sees garbage.
std::shared_ptr<MultiArray> paddedArray(Shape shape, std::size_t padding) {
    Shape storage = shape;
    // Only the last dimension grows: shape {1, 4, 10} with padding 3 is stored as {1, 4, 13}. With
    // a non-zero padding the row length stays above 0 even for zero frames, which the division
    // below needs.
    storage.back() += padding;
    auto backing = MultiArray::make(storage, MultiArrayDataType::float32);
    float* data = backing->data<float>();
    const std::size_t rowLength = storage.back();
    for (std::size_t row = 0; row < backing->count() / rowLength; ++row)
        std::fill_n(data + row * rowLength + shape.back(), padding, std::numeric_limits<float>::quiet_NaN());
    Shape strides(shape.size(), 1);
    // Strides follow the storage, not the visible shape: {1, 4, 13} gives {52, 13, 1}. The
    // decrement inside the condition starts the loop at the second-to-last dimension and ends it
    // without wrapping below 0.
    for (std::size_t i = shape.size() - 1; i-- > 0;)
        strides[i] = strides[i + 1] * storage[i + 1];
    return MultiArray::view(*backing, 0, std::move(shape), std::move(strides));
}

} // namespace

// The script and its records, owned jointly by the test object and the back ends, so a model that
// outlives the test object still finds its options. The counters are atomic and the lists are
// guarded by the mutex, so runs may come from several threads.
struct ScriptedTdtModels::Shared {
    Options options;
    std::atomic<std::size_t> preprocessorCalls{0};
    std::atomic<std::size_t> encoderCalls{0};
    std::atomic<std::size_t> decoderCalls{0};
    std::atomic<std::size_t> jointCalls{0};
    mutable std::mutex mutex;
    std::vector<std::int64_t> audioLengths;
    std::vector<std::int64_t> melLengths;
    std::vector<int> decoderTargets;
    std::vector<std::int64_t> jointFrames;

    template <class T> void record(std::vector<T>& list, T value) {
        if (!options.recordsCalls)
            return;
        std::lock_guard guard(mutex);
        list.push_back(value);
    }

    // The frames' code vectors of a signal; frames at or past `validFrames` stay silent.
    Codes encode(const MultiArray& audio, std::size_t frames, std::size_t validFrames, bool hears) const {
        // All zeros means silence. Unheard windows, and frames past the valid ones, keep this
        // state: the joint reads it as no tokens and frame number −1.
        Codes codes(frames * codeWidth, 0.0f);
        if (!hears)
            return codes;
        const std::size_t count = audio.shape()[1];
        const std::size_t stride = audio.strides()[1];
        const float* samples = audio.data<float>();
        const float scale = options.signalScale;
        // Reads past the end of the buffer yield 0, so a window that ends in the middle of a frame
        // needs no special case. The stride is honoured because the audio may be a view.
        const auto sample = [&](std::size_t index) {
            return index < count ? samples[index * stride] * scale : 0.0f;
        };
        // The scan limit is capped at the valid frames, which keeps the frame computed from a
        // marker position inside the code buffer. It covers whole frames, so samples past the
        // declared length still count within the last partial one.
        if (options.findsFrames) {
            return foundFrames(sample, validFrames, std::min(count, validFrames * frameSamples),
                               std::move(codes));
        }
        // Running index of the first token of the current frame. Frames with 2, 0 and 1 tokens get
        // 0, 2 and 2, so a count of 2 finds nothing in the second frame and the first token of the
        // third.
        float first = 0;
        for (std::size_t f = 0; f < validFrames; ++f) {
            const std::size_t base = f * frameSamples;
            float* code = codes.data() + f * codeWidth;
            // The clamp bounds the copy below, so an odd sample value cannot write past this
            // frame's code vector.
            const float tokens = std::clamp(sample(base), 0.0f, float(ScriptedTdtSignal::maxTokensPerFrame));
            // Counted from 1, so that 0 is left to mean a silenced frame.
            code[0] = static_cast<float>(f + 1);
            code[1] = first;
            code[2] = tokens;
            // The duration class for a blank, stored one lower than the joint reports it. A silent
            // frame's 0 therefore still comes out as class 1.
            code[3] = sample(base + 1);
            for (std::size_t i = 0; i < Layout::tokenWidth * static_cast<std::size_t>(tokens); ++i)
                code[Layout::encoderHeader + i] = sample(base + Layout::signalHeader + i);
            first += tokens;
        }
        return codes;
    }

    // The code vectors of the marked frames among the first `heard` samples (`sample` reads them
    // scaled); every other frame of the first `validFrames` carries no token.
    template <class Sample>
    Codes foundFrames(const Sample& sample, std::size_t validFrames, std::size_t heard, Codes codes) const {
        const float scale = options.signalScale;
        // Rounding restores whole numbers that scaling and 16-bit storage have shifted slightly,
        // such as 6.98 back to 7. Without it the integer casts in the joint would cut that to 6.
        const auto value = [&](std::size_t index) { return std::round(sample(index)); };
        // Numbers the valid frames before the search, so a frame without a marker is still
        // recorded by its place and differs from a silenced one.
        for (std::size_t f = 0; f < validFrames; ++f) {
            codes[f * codeWidth] = static_cast<float>(f + 1);
        }
        const auto marked = [&](std::size_t index) {
            for (std::size_t m = 0; m < ScriptedTdtSignal::markerSamples; ++m) {
                // The marker is compared with the scale divided out again, at the raw amplitude of
                // the audio. The tolerance leaves room for 16-bit rounding, whose step of 1/32768
                // is about 0.00003.
                if (std::abs(sample(index + m) / scale - ScriptedTdtSignal::marker[m]) > 1e-3f) {
                    return false;
                }
            }
            return true;
        };
        // Tries each sample as a marker start. Only the start has to lie within the heard range;
        // the marker's remaining samples and the values after it may run on into the next frame,
        // or read as 0 past the buffer.
        for (std::size_t index = 0; index < heard; ++index) {
            if (!marked(index)) {
                continue;
            }
            const std::size_t header = index + ScriptedTdtSignal::markerSamples;
            // The frame is the one the marker starts in. If two markers start in the same frame,
            // the later one replaces the token count and the blank's class, and the joint ignores
            // leftover tokens beyond the new count.
            float* code = codes.data() + (index / frameSamples) * codeWidth;
            const float tokens = std::clamp(value(header), 0.0f, float(ScriptedTdtSignal::maxTokensPerFrame));
            code[2] = tokens;
            code[3] = value(header + 1);
            for (std::size_t t = 0; t < static_cast<std::size_t>(tokens); ++t) {
                const std::size_t slot = header + Layout::signalHeader + Layout::tokenWidth * t;
                float* token = code + Layout::encoderHeader + Layout::tokenWidth * t;
                token[0] = value(slot);
                token[1] = value(slot + 1);
                // The probability is a fraction, so it is the one value that must not be rounded.
                token[2] = sample(slot + 2);
            }
        }
        // First-token indices need the final token count of the frames before them, so they are
        // filled in after the whole scan.
        float first = 0;
        for (std::size_t f = 0; f < validFrames; ++f) {
            codes[f * codeWidth + 1] = first;
            first += codes[f * codeWidth + 2];
        }
        return codes;
    }

    // "encoder" and "encoder_length" from code vectors, the first `validFrames` of them heard.
    void encoderOutputs(DictionaryFeatureProvider& outputs, const Codes& codes, std::size_t frames,
                        std::size_t validFrames, bool hears) const {
        // Hidden values beyond the code width stay 0. The layouts differ only in which stride
        // steps through time, so one loop serves both.
        const std::size_t hidden = options.encoderHiddenSize;
        auto encoder = options.timeMajorEncoder ? paddedArray({1, frames, hidden}, 5)
                                                : paddedArray({1, hidden, frames}, 3);
        float* data = encoder->data<float>();
        const auto& strides = encoder->strides();
        const std::size_t timeStride = options.timeMajorEncoder ? strides[1] : strides[2];
        const std::size_t hiddenStride = options.timeMajorEncoder ? strides[2] : strides[1];
        for (std::size_t f = 0; hears && f < validFrames; ++f) {
            for (std::size_t w = 0; w < std::min(codeWidth, hidden); ++w)
                data[f * timeStride + w * hiddenStride] = codes[f * codeWidth + w];
        }
        // The length is reported even when nothing was heard: a silent window still has its
        // frames, and a decoder walks through them as blanks.
        auto length = MultiArray::make({1}, MultiArrayDataType::int32);
        length->data<std::int32_t>()[0] = static_cast<std::int32_t>(validFrames);
        outputs.set("encoder", FeatureValue(std::move(encoder)));
        outputs.set("encoder_length", FeatureValue(std::move(length)));
    }
};

namespace {

// Turns audio into codes. In the fused form it also takes the encoder's part and answers with the
// encoder's outputs directly.
class PreprocessorBackend : public ModelBackend {
public:
    explicit PreprocessorBackend(std::shared_ptr<ScriptedTdtModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        ++shared_->preprocessorCalls;
        const auto audio = inputs.multiArray("audio_signal");
        const std::int64_t audioLength = scalar(*inputs.multiArray("audio_length"));
        shared_->record(shared_->audioLengths, audioLength);
        // The output covers the whole buffer while the declared length decides how much of it is
        // valid. A buffer of three frames with a declared length one sample past the first frame
        // gives 3 frames, 2 of them valid.
        const auto bufferLength = static_cast<std::int64_t>(audio->shape()[1]);
        const std::size_t frames = framesFor(bufferLength);
        const std::size_t valid = std::min(frames, framesFor(audioLength));
        const auto& options = shared_->options;
        const bool hears = !options.preprocessorHears || options.preprocessorHears(audioLength, bufferLength);
        const Codes codes = shared_->encode(*audio, frames, valid, hears);

        DictionaryFeatureProvider outputs;
        if (options.fusedEncoder) {
            // With no encoder model to ask, the encoder's hearing rule is applied here, with the
            // valid frame count in the place of "mel_length".
            const bool encoderHears =
                !options.encoderHears ||
                options.encoderHears(static_cast<std::int64_t>(valid), std::int64_t(frames));
            shared_->encoderOutputs(outputs, codes, frames, valid, encoderHears);
            return outputs;
        }
        auto mel = paddedArray({1, codeWidth, frames}, 3);
        float* data = mel->data<float>();
        const auto& strides = mel->strides();
        // Codes are stored frame after frame but the mel tensor has its channels first, so this
        // transposes while stepping over the padding.
        for (std::size_t w = 0; w < codeWidth; ++w) {
            for (std::size_t f = 0; f < frames; ++f)
                data[w * strides[1] + f * strides[2]] = codes[f * codeWidth + w];
        }
        auto melLength = MultiArray::make({1}, MultiArrayDataType::int32);
        melLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(valid);
        outputs.set("mel", FeatureValue(std::move(mel)));
        outputs.set("mel_length", FeatureValue(std::move(melLength)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedTdtModels::Shared> shared_;
};

// Passes the codes from the mel tensor on to the encoder frames, dropping those past "mel_length".
class EncoderBackend : public ModelBackend {
public:
    explicit EncoderBackend(std::shared_ptr<ScriptedTdtModels::Shared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        ++shared_->encoderCalls;
        const auto mel = inputs.multiArray("mel");
        const std::int64_t melLength = scalar(*inputs.multiArray("mel_length"));
        shared_->record(shared_->melLengths, melLength);
        const std::size_t frames = mel->shape()[2];
        // A negative length counts as 0 and one beyond the tensor as its full frame count. The
        // record and the hearing rule get the length as it was passed in.
        const std::size_t valid = std::min<std::size_t>(frames, std::max<std::int64_t>(melLength, 0));
        const auto& options = shared_->options;
        const bool hears = !options.encoderHears || options.encoderHears(melLength, std::int64_t(frames));

        Codes codes(frames * codeWidth, 0.0f);
        const float* data = mel->data<float>();
        const auto& strides = mel->strides();
        // Undoes the preprocessor's transposition. Indexing by strides matters, since the mel rows
        // end in NaN padding.
        for (std::size_t w = 0; w < codeWidth; ++w) {
            for (std::size_t f = 0; f < frames; ++f)
                codes[f * codeWidth + w] = data[w * strides[1] + f * strides[2]];
        }
        DictionaryFeatureProvider outputs;
        shared_->encoderOutputs(outputs, codes, frames, valid, hears);
        return outputs;
    }

private:
    std::shared_ptr<ScriptedTdtModels::Shared> shared_;
};

// Counts tokens without keeping anything between calls: the count comes in with the state and
// leaves with it, so separate decodes do not disturb each other.
class DecoderBackend : public ModelBackend {
public:
    explicit DecoderBackend(std::shared_ptr<ScriptedTdtModels::Shared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        ++shared_->decoderCalls;
        const int target = inputs.multiArray("targets")->data<std::int32_t>()[0];
        shared_->record(shared_->decoderTargets, target);
        const auto hidden = inputs.multiArray("h_in");
        const auto cell = inputs.multiArray("c_in");
        // The count of non-blank tokens fed so far lives in the first hidden value.
        const double count = hidden->number(0) + (target == shared_->options.blankId ? 0 : 1);

        // The new state is written to clones, so the caller's input state is still there if it
        // wants to discard this step.
        auto hiddenOut = platform::cloneMultiArray(*hidden);
        hiddenOut->setNumber(0, count);
        auto cellOut = platform::cloneMultiArray(*cell);
        cellOut->setNumber(0, target);
        auto projection = MultiArray::make(shared_->options.timeMajorProjection ? Shape{1, 1, projectionSize}
                                                                                : Shape{1, projectionSize, 1},
                                           MultiArrayDataType::float32);
        // The joint reads only this first element. The count sits at index 0 in both projection
        // layouts, so the joint need not know which one is in use.
        projection->setNumber(0, count);
        projection->setNumber(1, target);

        DictionaryFeatureProvider outputs;
        outputs.set("decoder", FeatureValue(std::move(projection)));
        outputs.set("h_out", FeatureValue(std::move(hiddenOut)));
        outputs.set("c_out", FeatureValue(std::move(cellOut)));
        return outputs;
    }

private:
    std::shared_ptr<ScriptedTdtModels::Shared> shared_;
};

// Answers with a token, its probability and a duration class, worked out from one encoder frame
// and the decoder's count alone.
class JointBackend : public ModelBackend {
public:
    explicit JointBackend(std::shared_ptr<ScriptedTdtModels::Shared> shared) : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        ++shared_->jointCalls;
        const auto& options = shared_->options;
        const auto encoderStep = inputs.multiArray("encoder_step");
        const float* step = encoderStep->data<float>();
        // The hidden axis is read by its stride, because a step may be a view into the padded
        // encoder output. It must hold at least codeWidth values.
        const std::size_t stride = encoderStep->strides()[1];
        float code[codeWidth];
        for (std::size_t w = 0; w < codeWidth; ++w)
            code[w] = step[w * stride];
        const double count = inputs.multiArray("decoder_step")->number(0);
        shared_->record(shared_->jointFrames, static_cast<std::int64_t>(code[0]) - 1);

        // The answer for a frame with nothing left to emit: the blank, with probability 1 and the
        // frame's own duration class.
        int token = options.blankId;
        int durationClass = static_cast<int>(code[3]) + 1;
        float probability = 1.0f;
        // With first token 5 and 2 tokens in the frame, counts 5 and 6 pick its first and second
        // token, while 4 and 7 both give the blank. A decoder that skips a token thus falls behind
        // and gets blanks from later frames too, which makes the slip visible.
        const double slot = count - code[1];
        if (slot >= 0 && slot < code[2]) {
            const float* chosen =
                code + Layout::encoderHeader + Layout::tokenWidth * static_cast<std::size_t>(slot);
            token = static_cast<int>(chosen[0]);
            durationClass = static_cast<int>(chosen[1]);
            probability = chosen[2];
        }

        DictionaryFeatureProvider outputs;
        outputs.set("token_id", FeatureValue(scalarOutput(MultiArrayDataType::int32, token)));
        outputs.set("token_prob", FeatureValue(scalarOutput(MultiArrayDataType::float32, probability)));
        outputs.set("duration", FeatureValue(scalarOutput(MultiArrayDataType::int32, durationClass)));
        if (options.topK > 0)
            addTopK(outputs, token);
        return outputs;
    }

private:
    static std::shared_ptr<MultiArray> scalarOutput(MultiArrayDataType type, double value) {
        auto array = MultiArray::make({1, 1, 1}, type);
        array->setNumber(0, value);
        return array;
    }

    // Every other element of a twice-as-long buffer: the outputs are deliberately not contiguous.
    void addTopK(DictionaryFeatureProvider& outputs, int token) const {
        const auto& options = shared_->options;
        // A token without a scripted list is its own only candidate. The blank is looked up like
        // any other token, so it can have a list as well.
        std::vector<std::pair<int, float>> candidates{{token, 10.0f}};
        if (auto listed = options.topKCandidates.find(token); listed != options.topKCandidates.end())
            candidates = listed->second;
        // Cuts a longer list to topK and fills a shorter one with blanks at logit −100, well below
        // the default of 10.
        candidates.resize(options.topK, {options.blankId, -100.0f});
        const std::size_t k = options.topK;
        auto idStorage = MultiArray::make({1, 1, 2 * k}, MultiArrayDataType::int32);
        auto logitStorage = MultiArray::make({1, 1, 2 * k}, MultiArrayDataType::float32);
        // For k = 3 the six elements hold candidates at 0, 2 and 4, with −1 and 1000 between them.
        // A reader that ignores the stride of 2 meets an invalid id with the highest logit.
        for (std::size_t i = 0; i < 2 * k; ++i) {
            idStorage->data<std::int32_t>()[i] = i % 2 == 0 ? candidates[i / 2].first : -1;
            logitStorage->data<float>()[i] = i % 2 == 0 ? candidates[i / 2].second : 1000.0f;
        }
        outputs.set("top_k_ids", FeatureValue(MultiArray::view(*idStorage, 0, {1, 1, k}, {2 * k, 2 * k, 2})));
        outputs.set("top_k_logits",
                    FeatureValue(MultiArray::view(*logitStorage, 0, {1, 1, k}, {2 * k, 2 * k, 2})));
    }

    std::shared_ptr<ScriptedTdtModels::Shared> shared_;
};

} // namespace

ScriptedTdtModels::ScriptedTdtModels() : ScriptedTdtModels(Options()) {}

ScriptedTdtModels::ScriptedTdtModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // Has to come before the back ends are used, since they read the options from the shared
    // object and not from this one.
    shared_->options = options_;
    const std::size_t hidden = options_.encoderHiddenSize;
    const std::size_t layers = options_.decoderLayers;
    // A 0 in a declared shape stands for the time axis, whose length changes from pass to pass.
    const Shape encoderShape = options_.timeMajorEncoder ? Shape{1, 0, hidden} : Shape{1, hidden, 0};
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    // Fixes the batch at 1 and leaves the sample count open, so windows of other lengths are
    // accepted beside the default one.
    platform::MultiArrayShapeConstraint anyLength;
    anyLength.type = platform::MultiArrayShapeConstraint::Type::range;
    anyLength.sizeRangeForDimension = {{1, 1}, {0, std::nullopt}};

    FakeModelBundle preprocessor;
    // Each registered name is kept in backendNames_, which is how the destructor finds what to
    // remove.
    preprocessor
        .backend(backendNames_.emplace_back(
            registerScriptedBackend<PreprocessorBackend>("scripted-tdt", "preprocessor", shared_)))
        .input("audio_signal", f32, options_.dynamicTimeAxis ? Shape{1, 0} : Shape{1, 240000},
               options_.dynamicTimeAxis ? platform::MultiArrayShapeConstraint{} : anyLength)
        .input("audio_length", i32, {1});
    if (options_.fusedEncoder)
        preprocessor.output("encoder", f32, encoderShape).output("encoder_length", i32, {1});
    else
        preprocessor.output("mel", f32, {1, codeWidth, 0}).output("mel_length", i32, {1});
    preprocessor_ = platform::Model::load(preprocessor.writeCompiled(folder(), "Preprocessor"));

    // When fused, no encoder is registered, written or loaded, and encoder_ stays null.
    if (!options_.fusedEncoder) {
        FakeModelBundle encoder;
        encoder
            .backend(backendNames_.emplace_back(
                registerScriptedBackend<EncoderBackend>("scripted-tdt", "encoder", shared_)))
            .input("mel", f32, {1, codeWidth, 0})
            .input("mel_length", i32, {1})
            .output("encoder", f32, encoderShape)
            .output("encoder_length", i32, {1});
        encoder_ = platform::Model::load(encoder.writeCompiled(folder(), "Encoder"));
    }

    FakeModelBundle decoder;
    decoder
        .backend(backendNames_.emplace_back(
            registerScriptedBackend<DecoderBackend>("scripted-tdt", "decoder", shared_)))
        .input("targets", i32, {1, 1})
        .input("target_length", i32, {1})
        .input("h_in", f32, {layers, 1, projectionSize})
        .input("c_in", f32, {layers, 1, projectionSize})
        .output("decoder", f32,
                options_.timeMajorProjection ? Shape{1, 1, projectionSize} : Shape{1, projectionSize, 1})
        .output("h_out", f32, {layers, 1, projectionSize})
        .output("c_out", f32, {layers, 1, projectionSize});
    decoder_ = platform::Model::load(decoder.writeCompiled(folder(), "Decoder"));

    // The joint's inputs are declared as [1, size, 1] whichever time-major options are set; those
    // change only what the encoder and decoder put out.
    FakeModelBundle joint;
    joint
        .backend(backendNames_.emplace_back(
            registerScriptedBackend<JointBackend>("scripted-tdt", "joint", shared_)))
        .input("encoder_step", f32, {1, hidden, 1})
        .input("decoder_step", f32, {1, projectionSize, 1})
        .output("token_id", i32, {1, 1, 1})
        .output("token_prob", f32, {1, 1, 1})
        .output("duration", i32, {1, 1, 1});
    if (options_.topK > 0)
        joint.output("top_k_ids", i32, {1, 1, options_.topK})
            .output("top_k_logits", f32, {1, 1, options_.topK});
    joint_ = platform::Model::load(joint.writeCompiled(folder(), options_.jointName));
}

// Removes only the registrations. The script itself stays alive for as long as some back end still
// holds it.
ScriptedTdtModels::~ScriptedTdtModels() {
    for (const auto& name : backendNames_)
        platform::ModelBackendRegistry::remove(name);
}

std::size_t ScriptedTdtModels::preprocessorCalls() const {
    return shared_->preprocessorCalls;
}

std::size_t ScriptedTdtModels::encoderCalls() const {
    return shared_->encoderCalls;
}

std::size_t ScriptedTdtModels::decoderCalls() const {
    return shared_->decoderCalls;
}

std::size_t ScriptedTdtModels::jointCalls() const {
    return shared_->jointCalls;
}

// Returns a copy made under the lock, so the caller can go through it while further runs add
// entries. It is empty when recordsCalls is off.
std::vector<std::int64_t> ScriptedTdtModels::audioLengths() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->audioLengths;
}

std::vector<std::int64_t> ScriptedTdtModels::melLengths() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->melLengths;
}

std::vector<int> ScriptedTdtModels::decoderTargets() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->decoderTargets;
}

std::vector<std::int64_t> ScriptedTdtModels::jointFrames() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->jointFrames;
}

// Call this between runs. A back end raises its counter before it takes the lock to record, so
// clearing in the middle of a run could keep the record and lose the count.
void ScriptedTdtModels::clearRecords() {
    std::lock_guard guard(shared_->mutex);
    shared_->audioLengths.clear();
    shared_->melLengths.clear();
    shared_->decoderTargets.clear();
    shared_->jointFrames.clear();
    shared_->preprocessorCalls = 0;
    shared_->encoderCalls = 0;
    shared_->decoderCalls = 0;
    shared_->jointCalls = 0;
}

} // namespace tamsel::testing
