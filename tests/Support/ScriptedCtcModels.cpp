/*
 * Runs a two-stage keyword model without any real network. signal() writes class + 1 into every
 * sample of a frame, the mel back end samples that code once per frame, and the encoder back end
 * turns it back into a row of logits, a softmax row or both. The constructor registers the two
 * back ends, writes bundles that name them and loads the models at once. Options, call counters
 * and recorded inputs live in one Shared block that the object and its back ends hold together.
 */
#include "tests/Support/ScriptedCtcModels.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>

#include <nlohmann/json.hpp>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"

namespace tamsel::testing {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::ModelBackend;
using platform::ModelBackendContext;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Shape = std::vector<std::size_t>;

namespace {

constexpr std::size_t ctcFrameSamples = ScriptedCtcModels::samplesPerFrame;

// Rounds up, so a partly filled frame counts: 1280 samples give 1 frame, 1281 give 2 and 240000
// give 188. Zero and negative lengths are caught before the unsigned cast, which would turn a
// negative one into a huge count.
std::size_t ctcFramesFor(std::int64_t samples) {
    return samples <= 0 ? 0 : (static_cast<std::size_t>(samples) + ctcFrameSamples - 1) / ctcFrameSamples;
}

// A length that is NaN or infinite reads as 0, because converting such a value to an integer is
// undefined.
std::int64_t ctcScalar(const MultiArray& array) {
    const double value = array.number(0);
    return std::isfinite(value) ? static_cast<std::int64_t>(value) : 0;
}

// An array whose innermost rows are padded with NaN, so a reader that ignores the strides sees
// garbage.
std::shared_ptr<MultiArray> ctcPaddedArray(Shape shape,
                                           MultiArrayDataType type = MultiArrayDataType::float32) {
    // With 3 extra elements per row, a shape of [1, 188, 6] is stored as [1, 188, 9] and gets the
    // strides 1692, 9 and 1.
    constexpr std::size_t padding = 3;
    Shape storage = shape;
    storage.back() += padding;
    auto backing = MultiArray::make(storage, type);
    // The elements inside the visible shape start as NaN too, so the caller has to write every one
    // of them.
    for (std::size_t i = 0; i < backing->count(); ++i) {
        backing->setNumber(i, std::numeric_limits<double>::quiet_NaN());
    }
    Shape strides(shape.size(), 1);
    // Fills the strides from the second-last dimension outwards, using the padded sizes. The
    // decrement inside the condition lets the unsigned index stop after 0. The shape must have at
    // least one dimension.
    for (std::size_t i = shape.size() - 1; i-- > 0;) {
        strides[i] = strides[i + 1] * storage[i + 1];
    }
    return MultiArray::view(*backing, 0, std::move(shape), std::move(strides));
}

} // namespace

// Reference-counted, so a back end that outlives the ScriptedCtcModels object still finds its
// options and lists. The counters are atomic; the three lists are guarded by the mutex.
struct ScriptedCtcModels::Shared {
    Options options;
    std::atomic<std::size_t> melCalls{0};
    std::atomic<std::size_t> encoderCalls{0};
    mutable std::mutex mutex;
    std::vector<std::int64_t> audioLengths;
    std::vector<std::int64_t> melLengths;
    std::vector<double> encoderFlags;

    // The list must be one of this struct's own vectors, since the lock taken here is the one the
    // getters use. With recording off it returns before locking, which keeps the lock out of
    // benchmark timings.
    template <class T> void record(std::vector<T>& list, T value) {
        if (!options.recordsCalls) {
            return;
        }
        std::lock_guard guard(mutex);
        list.push_back(value);
    }

    // The frame count is at index 2 in both layouts, and the encoder back end reads it from there.
    Shape featureShape(std::size_t frames) const {
        return options.rank4Features ? Shape{1, 1, frames, 1} : Shape{1, 1, frames};
    }
    Shape headShape(std::size_t frames) const {
        return options.classMajorHead ? Shape{1, options.classes, 1, frames}
                                      : Shape{1, frames, options.classes};
    }
    int blankId() const { return static_cast<int>(options.classes) - 1; }

    // An id out of range is clamped: with 6 classes and a logit of 8, id 9 gives 0, 0, 0, 0, 0, 8,
    // the blank's row.
    std::vector<float> logits(int classId) const {
        std::vector<float> row(options.classes, 0.0f);
        row[static_cast<std::size_t>(std::clamp(classId, 0, blankId()))] = options.logit;
        return row;
    }
};

namespace {

class ScriptedMelBackend : public ModelBackend {
public:
    explicit ScriptedMelBackend(std::shared_ptr<ScriptedCtcModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        // Counted outside record(), so the count is right even when recording is off.
        ++shared_->melCalls;
        const auto audio = inputs.multiArray("audio");
        const std::int64_t audioLength = ctcScalar(*inputs.multiArray("audio_length"));
        shared_->record(shared_->audioLengths, audioLength);
        // The output's length follows the whole buffer, while the valid part follows
        // "audio_length": 240000 samples with a length of 2000 give 188 frames, 2 of them valid.
        // The minimum keeps the reads below inside the buffer when the stated length exceeds it.
        const std::size_t frames = ctcFramesFor(static_cast<std::int64_t>(audio->count()));
        const std::size_t valid = std::min(frames, ctcFramesFor(audioLength));

        auto features = MultiArray::make(shared_->featureShape(frames), MultiArrayDataType::float32);
        for (std::size_t f = 0; f < valid; ++f) {
            // The first sample stands for the whole frame, because signal() fills a frame with one
            // value. The flat index f is also the frame number, as all other dimensions are 1.
            features->setNumber(f, audio->number(f * ctcFrameSamples));
        }
        DictionaryFeatureProvider outputs;
        outputs.set("melspectrogram_features", FeatureValue(std::move(features)));
        if (shared_->options.melLengthOutput) {
            auto length = MultiArray::make({1}, MultiArrayDataType::int32);
            length->data<std::int32_t>()[0] = static_cast<std::int32_t>(valid);
            outputs.set("mel_length", FeatureValue(std::move(length)));
        }
        return outputs;
    }

private:
    std::shared_ptr<ScriptedCtcModels::Shared> shared_;
};

class ScriptedCtcEncoderBackend : public ModelBackend {
public:
    explicit ScriptedCtcEncoderBackend(std::shared_ptr<ScriptedCtcModels::Shared> shared)
        : shared_(std::move(shared)) {}

    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        ++shared_->encoderCalls;
        const auto features = inputs.multiArray("melspectrogram_features");
        const std::int64_t melLength = ctcScalar(*inputs.multiArray("mel_length"));
        shared_->record(shared_->melLengths, melLength);
        const auto flag = inputs.multiArray("input_1");
        // NaN marks a run that got no "input_1", so the list keeps one entry per recorded run and
        // stays in step with melLengths.
        shared_->record(shared_->encoderFlags, flag ? flag->number(0) : std::nan(""));

        const auto& options = shared_->options;
        const std::size_t frames = features->shape()[2];
        const std::size_t classes = options.classes;
        // Both heads are filled on each run; the options only decide which of them are returned.
        auto raw = ctcPaddedArray(shared_->headShape(frames), options.headType);
        auto probabilities = ctcPaddedArray(shared_->headShape(frames), options.headType);
        const auto& strides = raw->strides();
        // Taken from the array because of the row padding. For 188 frames and 6 classes, the
        // frame-major head has a frame stride of 9 and a class stride of 1; the class-major head
        // has a frame stride of 1 and a class stride of 191.
        const std::size_t frameStride = options.classMajorHead ? strides[3] : strides[1];
        const std::size_t classStride = options.classMajorHead ? strides[1] : strides[2];
        // Written at element offsets from the data pointer, the strides' own units.
        const auto write = [](MultiArray& array, std::size_t offset, float value) {
            // Half floats are stored as their 16-bit patterns. Any other type is written as float,
            // so the head type has to be float16 or float32.
            if (array.dataType() == MultiArrayDataType::float16) {
                array.data<std::uint16_t>()[offset] = platform::floatToHalf(value);
            } else {
                array.data<float>()[offset] = value;
            }
        };
        for (std::size_t f = 0; f < frames; ++f) {
            // Frames at or past "mel_length" count as silence whatever the features hold there, so
            // a caller that passes a wrong length sees it in the logits.
            const double code = static_cast<std::int64_t>(f) < melLength ? features->number(f) : 0.0;
            // Undoes the coding of signal(): code 3 means class 2, and code 0 means the blank.
            // Rounding absorbs small errors in the features, and logits() clamps a class that is
            // too high.
            const int best = code >= 1 ? static_cast<int>(std::lround(code)) - 1 : shared_->blankId();
            const std::vector<float> row = shared_->logits(best);
            float sum = 0;
            for (const float value : row) {
                // The softmax's denominator. With 6 classes and a logit of 8 it is e^8 + 5, about
                // 2986, so the best class gets about 0.998.
                sum += std::exp(value);
            }
            for (std::size_t c = 0; c < classes; ++c) {
                write(*raw, f * frameStride + c * classStride, row[c]);
                write(*probabilities, f * frameStride + c * classStride, std::exp(row[c]) / sum);
            }
        }
        DictionaryFeatureProvider outputs;
        if (options.head != ScriptedCtcModels::Head::postSoftmax) {
            outputs.set("ctc_head_raw_output", FeatureValue(std::move(raw)));
        }
        if (options.head != ScriptedCtcModels::Head::raw) {
            outputs.set("ctc_head_output", FeatureValue(std::move(probabilities)));
        }
        return outputs;
    }

private:
    std::shared_ptr<ScriptedCtcModels::Shared> shared_;
};

} // namespace

ScriptedCtcModels::ScriptedCtcModels() : ScriptedCtcModels(Options()) {}

ScriptedCtcModels::ScriptedCtcModels(Options options)
    : options_(std::move(options)), shared_(std::make_shared<Shared>()) {
    // Set before the back ends are registered, since they read their options from the shared block
    // and not from this object.
    shared_->options = options_;
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    const Shape features = shared_->featureShape(windowFrames);

    FakeModelBundle mel;
    // The registered name goes into the bundle and also into backendNames_, from which the
    // destructor removes it.
    mel.backend(backendNames_.emplace_back(
                    registerScriptedBackend<ScriptedMelBackend>("scripted-ctc", "mel", shared_)))
        .input("audio", options_.audioType,
               options_.flatAudio ? Shape{windowSamples} : Shape{1, windowSamples})
        .input("audio_length", i32, {1})
        .output("melspectrogram_features", f32, features);
    if (options_.melLengthOutput) {
        mel.output("mel_length", i32, {1});
    }
    // The bundle has to be on disk with its back end registered before it can be loaded.
    melSpectrogram_ = platform::Model::load(mel.writeCompiled(folder(), "MelSpectrogram"));

    FakeModelBundle encoder;
    encoder
        .backend(backendNames_.emplace_back(
            registerScriptedBackend<ScriptedCtcEncoderBackend>("scripted-ctc", "encoder", shared_)))
        .input("melspectrogram_features", f32, features)
        .input("mel_length", i32, {1})
        .input("input_1", MultiArrayDataType::float16, {1, 1, 1, 1});
    const Shape head = shared_->headShape(windowFrames);
    // These two conditions mirror the ones at the end of the encoder's predict(), so that the
    // declared outputs are the ones returned.
    if (options_.head != Head::postSoftmax) {
        encoder.output("ctc_head_raw_output", options_.headType, head);
    }
    if (options_.head != Head::raw) {
        encoder.output("ctc_head_output", options_.headType, head);
    }
    encoder_ = platform::Model::load(encoder.writeCompiled(folder(), "AudioEncoder"));

    // The ordered type keeps the ids in numeric order; the default one sorts its keys as text and
    // would put "10" before "2".
    nlohmann::ordered_json vocabulary = nlohmann::ordered_json::object();
    for (std::size_t id = 0; id < options_.pieces.size(); ++id) {
        vocabulary[std::to_string(id)] = options_.pieces[id];
    }
    // The temporary stream closes at the end of this statement, so the file is complete when the
    // constructor returns.
    std::ofstream(folder() / "vocab.json") << vocabulary.dump();
}

ScriptedCtcModels::~ScriptedCtcModels() {
    for (const auto& name : backendNames_) {
        platform::ModelBackendRegistry::remove(name);
    }
}

std::vector<float> ScriptedCtcModels::signal(const std::vector<int>& frameClasses,
                                             std::size_t sampleCount) const {
    // The frames are never cut short: a smaller `sampleCount` has no effect, a larger one adds
    // silence.
    std::vector<float> samples(std::max(sampleCount, frameClasses.size() * samplesPerFrame), 0.0f);
    for (std::size_t f = 0; f < frameClasses.size(); ++f) {
        // The shift by one keeps 0 free for the blank. Classes 2 and blank give 1280 samples of
        // 3.0 and then 1280 of 0.
        const float code = frameClasses[f] == blankId() ? 0.0f : static_cast<float>(frameClasses[f] + 1);
        std::fill_n(samples.begin() + static_cast<std::ptrdiff_t>(f * samplesPerFrame), samplesPerFrame,
                    code);
    }
    return samples;
}

std::vector<float> ScriptedCtcModels::logits(int classId) const {
    return shared_->logits(classId);
}

std::size_t ScriptedCtcModels::melCalls() const {
    return shared_->melCalls;
}

std::size_t ScriptedCtcModels::encoderCalls() const {
    return shared_->encoderCalls;
}

std::vector<std::int64_t> ScriptedCtcModels::audioLengths() const {
    // The getters return copies made under the lock, so a test can hold on to a result while the
    // models keep running. The lists stay empty when recording is off.
    std::lock_guard guard(shared_->mutex);
    return shared_->audioLengths;
}

std::vector<std::int64_t> ScriptedCtcModels::melLengths() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->melLengths;
}

std::vector<double> ScriptedCtcModels::encoderFlags() const {
    std::lock_guard guard(shared_->mutex);
    return shared_->encoderFlags;
}

} // namespace tamsel::testing
