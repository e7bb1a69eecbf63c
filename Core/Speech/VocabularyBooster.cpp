#include "Core/Speech/VocabularyBooster.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <utility>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CtcTokenizer.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace tamsel {
namespace {

namespace fs = std::filesystem;

// Margin around a word's time span, in seconds, in which the term's evidence is looked for.
constexpr double boosterMarginSeconds = 0.5;

// One term per entry whose term the tokenizer can encode, the spoken form as its alias.
std::vector<sonqua::CustomVocabularyTerm> boosterTerms(const std::vector<VocabularyEntry>& entries,
                                                       const sonqua::CtcTokenizer& tokenizer) {
    std::vector<sonqua::CustomVocabularyTerm> terms;
    for (const VocabularyEntry& entry : entries) {
        std::vector<int> ids = tokenizer.encode(entry.term);
        if (ids.empty()) {
            continue;
        }
        std::optional<std::vector<std::string>> aliases;
        if (entry.spoken) {
            aliases = std::vector<std::string>{*entry.spoken};
        }
        terms.emplace_back(entry.term, std::nullopt, std::move(aliases), std::nullopt, std::move(ids));
    }
    return terms;
}

sonqua::VocabularyRescorer boosterRescorer(const std::vector<VocabularyEntry>& entries,
                                           const sonqua::CtcModels& models) {
    const fs::path directory = sonqua::CtcModels::defaultCacheDirectory(models.variant);
    const auto tokenizer = sonqua::CtcTokenizer::load(directory);
    sonqua::CustomVocabularyContext vocabulary(boosterTerms(entries, *tokenizer), 0.5f, -12.0f,
                                               VocabularyBooster::minSimilarity, 0.54f, 3);
    sonqua::CtcKeywordSpotter spotter(models, static_cast<int>(models.vocabulary.size()));
    // The keyword spotter's own detections are not asked: they put a term in place of words that only
    // share a few letters with it ("broken" became "Noonan"), where the similarity gate keeps a term to
    // words that read nearly as it does. A name heard its own way lands through its spoken form.
    using Constants = sonqua::ContextBiasingConstants;
    sonqua::VocabularyRescorerConfig config(true, 3, Constants::defaultShortTermCbwTaperPivot(),
                                            Constants::defaultShortTermCbwTaperExponent(),
                                            Constants::defaultSpotterRescueMinSimilarity(),
                                            Constants::defaultSpotterRescueMultiWordMinSimilarity(), false);
    return sonqua::VocabularyRescorer::create(std::move(spotter), std::move(vocabulary), config, directory);
}

using platform::MultiArray;
using platform::MultiArrayDataType;

// Seconds of audio that two neighbouring windows share.
constexpr double windowOverlapSeconds = 2.0;

std::shared_ptr<MultiArray> boosterInt32Scalar(std::size_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] =
        static_cast<std::int32_t>(std::min<std::size_t>(value, std::numeric_limits<std::int32_t>::max()));
    return array;
}

// The window's samples in an array of the shape and element type the mel model declares: a fixed shape
// (too small for a whole window is refused before anything is written) holds them followed by zeros; a
// shape whose length is left open takes exactly the window.
struct BoosterAudio {
    std::shared_ptr<MultiArray> array;
    bool padded = false;
};

BoosterAudio boosterAudioInput(const platform::Model& mel, std::span<const float> window) {
    const auto& inputs = mel.modelDescription().inputDescriptionsByName;
    const auto audio = inputs.find("audio");
    if (audio == inputs.end() || audio->second.type != platform::FeatureType::multiArray ||
        !audio->second.multiArrayConstraint) {
        throw VocabularyBoosterError::unexpectedModel();
    }
    const MultiArrayDataType type = audio->second.multiArrayConstraint->dataType;
    std::vector<std::size_t> shape = audio->second.multiArrayConstraint->shape;
    if ((type != MultiArrayDataType::float16 && type != MultiArrayDataType::float32) || shape.empty() ||
        shape.size() > 2 || (shape.size() == 2 && shape[0] != 1)) {
        throw VocabularyBoosterError::unexpectedModel();
    }
    const bool padded = shape.back() != 0;
    if (padded && (shape.back() < VocabularyBooster::windowSamples || shape.back() < window.size())) {
        throw VocabularyBoosterError::unexpectedModel();
    }
    if (!padded) {
        shape.back() = window.size();
    }
    auto array = MultiArray::make(shape, type);
    // A fresh array is dense and zero-filled.
    if (type == MultiArrayDataType::float16) {
        platform::convertFloatToHalf(window.data(), array->data<std::uint16_t>(), window.size());
    } else {
        std::copy(window.begin(), window.end(), array->data<float>());
    }
    return {std::move(array), padded};
}

// The named output, which must be an array of one of the ranks given.
std::shared_ptr<MultiArray> boosterOutput(const platform::DictionaryFeatureProvider& outputs,
                                          const std::string& name, std::initializer_list<std::size_t> ranks) {
    const auto value = outputs.featureValue(name);
    if (!value || value->type() != platform::FeatureType::multiArray || !value->multiArrayValue() ||
        std::ranges::find(ranks, value->multiArrayValue()->shape().size()) == ranks.end()) {
        throw VocabularyBoosterError::unexpectedModel();
    }
    return value->multiArrayValue();
}

// The mel frames the encoder is to read: a four-dimensional array's third dimension, otherwise the mel
// model's own count where it gives one (never more than the array holds), else the array's last one.
std::size_t boosterMelLength(const platform::DictionaryFeatureProvider& outputs, const MultiArray& features) {
    const std::vector<std::size_t>& shape = features.shape();
    if (shape.size() == 4) {
        return shape[2];
    }
    if (const auto length = outputs.multiArray("mel_length"); length && length->count() >= 1) {
        const double declared = length->number(0);
        if (declared >= 0 && declared <= static_cast<double>(shape.back())) {
            return static_cast<std::size_t>(declared);
        }
        throw VocabularyBoosterError::unexpectedModel();
    }
    return shape.back();
}

// Log-softmax of one frame's raw scores, read through the array's own strides.
std::vector<float> boosterLogSoftmax(const MultiArray& scores, std::size_t frameOffset,
                                     std::size_t classStride, std::size_t classes) {
    std::vector<float> frame(classes);
    if (scores.dataType() == MultiArrayDataType::float16) {
        const std::uint16_t* data = scores.data<std::uint16_t>();
        for (std::size_t k = 0; k < classes; ++k) {
            frame[k] = platform::halfToFloat(data[frameOffset + k * classStride]);
        }
    } else {
        const float* data = scores.data<float>();
        for (std::size_t k = 0; k < classes; ++k) {
            frame[k] = data[frameOffset + k * classStride];
        }
    }
    const float maximum = *std::max_element(frame.begin(), frame.end());
    float sum = 0;
    for (float& value : frame) {
        value -= maximum;
        sum += std::exp(value);
    }
    const float logSum = std::log(sum);
    for (float& value : frame) {
        value -= logSum;
    }
    return frame;
}

} // namespace

VocabularyBoosterError VocabularyBoosterError::unexpectedModel() {
    return VocabularyBoosterError("The vocabulary boosting model has unexpected inputs or outputs.");
}

VocabularyBooster::VocabularyBooster(const std::vector<VocabularyEntry>& entries, sonqua::CtcModels models)
    : models_(std::move(models)), rescorer_(boosterRescorer(entries, models_)) {}

std::optional<std::string> VocabularyBooster::rescore(const std::string& text,
                                                      const std::vector<sonqua::TokenTiming>& tokenTimings,
                                                      std::span<const float> samples) const {
    if (tokenTimings.empty() || samples.empty()) {
        return std::nullopt;
    }
    return rescoreWith(text, tokenTimings, logProbs(samples));
}

std::optional<std::string>
VocabularyBooster::rescoreWith(const std::string& text, const std::vector<sonqua::TokenTiming>& tokenTimings,
                               const LogProbs& matrix) const {
    if (tokenTimings.empty() || matrix.frames.empty()) {
        return std::nullopt;
    }
    sonqua::RescoreOutput output = rescorer_.ctcTokenRescore(
        text, tokenTimings, matrix.frames, matrix.frameDuration, cbw, boosterMarginSeconds, minSimilarity);
    if (!output.wasModified) {
        return std::nullopt;
    }
    return std::move(output.text);
}

float VocabularyBooster::logMeanExp(float a, float b) {
    constexpr float ln2 = 0.6931472f;
    const float m = std::max(a, b);
    if (m == -std::numeric_limits<float>::infinity()) {
        return m;
    }
    // ln 2 subtracted from the log of the sum first, so that two equal values give that value exactly.
    return m + (std::log(std::exp(a - m) + std::exp(b - m)) - ln2);
}

VocabularyBooster::LogProbs VocabularyBooster::windowLogProbs(std::span<const float> window) const {
    const platform::PredictionOptions options = sonqua::AsrModelsLoader::optimizedPredictionOptions();
    const BoosterAudio audio = boosterAudioInput(*models_.melSpectrogram, window);
    platform::DictionaryFeatureProvider melInput;
    melInput.set("audio", platform::FeatureValue(audio.array));
    melInput.set("audio_length", platform::FeatureValue(boosterInt32Scalar(window.size())));
    const auto melOutput = models_.melSpectrogram->prediction(melInput, options);
    const auto features = boosterOutput(melOutput, "melspectrogram_features", {3, 4});

    platform::DictionaryFeatureProvider encoderInput;
    encoderInput.set("melspectrogram_features", platform::FeatureValue(features));
    encoderInput.set("mel_length",
                     platform::FeatureValue(boosterInt32Scalar(boosterMelLength(melOutput, *features))));
    auto flag = MultiArray::make({1, 1, 1, 1}, MultiArrayDataType::float16);
    flag->data<std::uint16_t>()[0] = platform::floatToHalf(1.0f);
    encoderInput.set("input_1", platform::FeatureValue(flag));
    const auto encoderOutput = models_.encoder->prediction(encoderInput, options);
    // [1, classes, 1, frames] from the Core ML pair, [1, frames, classes] from the ONNX export.
    const auto scores = boosterOutput(encoderOutput, "ctc_head_raw_output", {3, 4});
    if (scores->dataType() != MultiArrayDataType::float16 &&
        scores->dataType() != MultiArrayDataType::float32) {
        throw VocabularyBoosterError::unexpectedModel();
    }
    const bool framesLast = scores->shape().size() == 4;
    const std::size_t classAxis = framesLast ? 1 : 2;
    const std::size_t frameAxis = framesLast ? 3 : 1;
    const std::size_t classes = scores->shape()[classAxis];
    std::size_t frames = scores->shape()[frameAxis];
    if (classes < 1 || frames < 1) {
        return {};
    }
    if (audio.padded && window.size() < windowSamples) {
        // The frames past the audio only saw the zeros after it.
        const double samplesPerFrame = static_cast<double>(windowSamples) / static_cast<double>(frames);
        const double carrying =
            std::max(1.0, std::ceil(static_cast<double>(window.size()) / samplesPerFrame));
        frames = std::min(frames, static_cast<std::size_t>(carrying));
    }
    const std::size_t frameStride = scores->strides()[frameAxis];
    const std::size_t classStride = scores->strides()[classAxis];
    LogProbs result;
    result.frames.reserve(frames);
    for (std::size_t t = 0; t < frames; ++t) {
        result.frames.push_back(boosterLogSoftmax(*scores, t * frameStride, classStride, classes));
    }
    result.frameDuration = static_cast<double>(window.size()) / static_cast<double>(frames) / sampleRate;
    return result;
}

VocabularyBooster::LogProbs VocabularyBooster::logProbs(std::span<const float> samples) const {
    LogProbs result;
    for (std::size_t start = 0;; start += hopSamples) {
        const std::size_t count = std::min(windowSamples, samples.size() - start);
        LogProbs window = windowLogProbs(samples.subspan(start, count));
        if (start == 0) {
            result = std::move(window);
            if (!(result.frameDuration > 0)) {
                return {};
            }
        } else {
            const double overlapFrames = std::trunc(windowOverlapSeconds / result.frameDuration);
            const std::size_t shared = static_cast<std::size_t>(
                std::min({static_cast<double>(window.frames.size()),
                          static_cast<double>(result.frames.size()), std::max(0.0, overlapFrames)}));
            const std::size_t first = result.frames.size() - shared;
            for (std::size_t j = 0; j < shared; ++j) {
                std::vector<float>& running = result.frames[first + j];
                const std::vector<float>& next = window.frames[j];
                const std::size_t classes = std::min(running.size(), next.size());
                for (std::size_t k = 0; k < classes; ++k) {
                    running[k] = logMeanExp(running[k], next[k]);
                }
            }
            result.frames.insert(result.frames.end(), std::make_move_iterator(window.frames.begin() + shared),
                                 std::make_move_iterator(window.frames.end()));
        }
        if (start + windowSamples >= samples.size()) {
            break;
        }
    }
    return result;
}

} // namespace tamsel
