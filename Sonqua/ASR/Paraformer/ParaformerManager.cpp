/*
 * Recognizes speech by running four models in turn: preprocessor, encoder, frame weights and
 * decoder, with integrate-and-fire between the last two. The file overloads read the audio and
 * pass it to the span overloads, which take the lock and call `recognize` once. That yields one
 * token id per decoder slot and the frame weights; plain text needs the ids, while timestamps need
 * the weights and the audio as well. Model inputs of fixed size are padded with zeros, and the
 * true lengths are passed beside them.
 */
#include "Sonqua/ASR/Paraformer/ParaformerManager.h"

#include <algorithm>
#include <utility>

#include <fmt/format.h>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/ASR/ModelOutput.h"
#include "Sonqua/ASR/Paraformer/ParaformerCif.h"
#include "Sonqua/ASR/Paraformer/ParaformerConfig.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/LogitsArgmax.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// The zeros serve as padding: callers overwrite the leading part and leave the rest as it is.
std::shared_ptr<MultiArray> zeroFloats(std::vector<std::size_t> shape) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::float32);
    std::fill_n(array->data<float>(), array->count(), 0.0f);
    return array;
}

// The narrowing cast is harmless for the values passed here, at most 512 frames or 128 tokens.
std::shared_ptr<MultiArray> int32Scalar(std::size_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(value);
    return array;
}

// Both transcription paths drop these ids, so the start, end and blank tokens do not reach the
// text.
bool isControlToken(int id) {
    return id == ParaformerConfig::blankId || id == ParaformerConfig::sosId || id == ParaformerConfig::eosId;
}

std::vector<float> readAudio(const std::filesystem::path& audioFile) {
    return AudioConverter(static_cast<double>(ParaformerConfig::sampleRate), false)
        .resampleAudioFile(audioFile);
}

} // namespace

const AppLogger& ParaformerManager::logger() {
    static const AppLogger shared("ParaformerManager");
    return shared;
}

ParaformerManager::ParaformerManager(ParaformerModels models) : models_(std::move(models)) {}

ParaformerManager ParaformerManager::load(ParaformerPrecision precision,
                                          const DownloadProgressHandler& progressHandler,
                                          const DownloadContext& context) {
    return ParaformerManager(ParaformerModels::downloadAndLoad(precision, progressHandler, context));
}

// The audio is read before the span overload takes the lock, so a slow file does not hold up
// another transcription.
std::string ParaformerManager::transcribe(const std::filesystem::path& audioFile) {
    return transcribe(readAudio(audioFile));
}

std::vector<TimestampedSegment>
ParaformerManager::transcribeWithTimestamps(const std::filesystem::path& audioFile) {
    return transcribeWithTimestamps(readAudio(audioFile));
}

// Repeated ids are kept, not collapsed, because each slot stands for a token that fired on its
// own. Ids missing from the vocabulary are skipped without an error.
std::string ParaformerManager::transcribe(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    const Recognition recognition = recognize(audio);
    std::string joined;
    for (const int id : recognition.slotIds) {
        const auto piece = models_.vocabulary.find(id);
        if (isControlToken(id) || piece == models_.vocabulary.end()) {
            continue;
        }
        joined += piece->second;
    }
    std::string text;
    // The word mark takes three bytes in UTF-8, hence the step of 3. Other bytes are copied one by
    // one, which leaves multi-byte characters whole. Near the end `compare` sees fewer than three
    // bytes and simply does not match. A mark at the start becomes a leading space, which the trim
    // below removes.
    for (std::size_t i = 0; i < joined.size();) {
        // "@@" continuation marks stay in the plain text; only the word marks become spaces.
        if (joined.compare(i, 3, "\u2581") == 0) {
            text += ' ';
            i += 3;
        } else {
            text += joined[i++];
        }
    }
    return std::string(platform::trimmingSpacesAndTabs(text));
}

std::vector<TimestampedSegment> ParaformerManager::transcribeWithTimestamps(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    const Recognition recognition = recognize(audio);
    std::vector<std::string> pieces;
    for (const int id : recognition.slotIds) {
        const auto piece = models_.vocabulary.find(id);
        // Empty pieces are left out here too, since they would otherwise take a place in the list
        // that the segments are built from.
        if (!isControlToken(id) && piece != models_.vocabulary.end() && !piece->second.empty()) {
            pieces.push_back(piece->second);
        }
    }
    return ParaformerTimestamps::segments(pieces, recognition.alphas, audio);
}

// Takes no lock itself; both callers hold the mutex for the whole run. Every required output is
// checked for presence and shape before its data is read.
ParaformerManager::Recognition ParaformerManager::recognize(std::span<const float> audio) const {
    constexpr std::size_t featureDim = ParaformerConfig::featureDim;
    constexpr std::size_t encoderDim = ParaformerConfig::encoderDim;

    auto waveform = MultiArray::make({1, audio.size()}, MultiArrayDataType::float32);
    std::transform(audio.begin(), audio.end(), waveform->data<float>(),
                   [](float sample) { return sample * ParaformerConfig::waveformScale; });
    const auto preprocessed =
        models_.preprocessor->prediction(platform::DictionaryFeatureProvider({{"waveform", waveform}}));
    const auto features =
        ModelOutput::require(preprocessed, "features", "Paraformer preprocessor produced no `features`");
    ModelOutput::requireShape(*features, "Paraformer preprocessor", "features", {1, 0, featureDim});

    std::size_t frames = features->shape()[1];
    // The decoder input has room for 512 frames, so later frames are cut off here, before
    // encoding. As a result the bucket chosen below is at most 512, and the copy into `enc` cannot
    // overrun.
    if (frames > ParaformerConfig::decoderEncFrames) {
        logger().warning(fmt::format("audio too long ({} frames); truncating to {}", frames,
                                     ParaformerConfig::decoderEncFrames));
        frames = ParaformerConfig::decoderEncFrames;
    }
    const std::size_t bucket = ParaformerConfig::pickEncoderBucket(frames);
    // With 200 frames the bucket is 256: the last 56 frames stay zero, and `speech_lengths` tells
    // the encoder that 200 are real.
    auto speech = zeroFloats({1, bucket, featureDim});
    ModelOutput::copyFrames(*features, frames, featureDim, speech->data<float>());

    const auto encoded = models_.encoder->prediction(
        platform::DictionaryFeatureProvider({{"speech", speech}, {"speech_lengths", int32Scalar(frames)}}));
    const auto encOut = ModelOutput::require(encoded, "enc_out", "Paraformer encoder produced no `enc_out`");
    ModelOutput::requireShape(*encOut, "Paraformer encoder", "enc_out", {1, frames, encoderDim});

    const auto weighed =
        models_.cifAlphas->prediction(platform::DictionaryFeatureProvider({{"enc_out", encOut}}));
    const auto alphaArray =
        ModelOutput::require(weighed, "alphas", "Paraformer CifAlphas produced no `alphas`");
    ModelOutput::requireShape(*alphaArray, "Paraformer CifAlphas", "alphas", {1, frames});

    Recognition recognition;
    // Stops at the real frame count, so that weights the model may give for padding cannot fire
    // tokens.
    for (std::size_t t = 0; t < frames; ++t) {
        recognition.alphas.push_back(static_cast<float>(alphaArray->number(t)));
    }
    // One flat copy of the encoder output serves twice: cut into rows for integrate-and-fire, then
    // copied whole into the decoder input.
    std::vector<float> encoderFrames(frames * encoderDim);
    ModelOutput::copyFrames(*encOut, frames, encoderDim, encoderFrames.data());
    std::vector<std::vector<float>> rows(frames);
    for (std::size_t t = 0; t < frames; ++t) {
        // Frame t takes the 512 values from t * 512 on; frame 2, for example, covers 1024 to 1535.
        rows[t].assign(encoderFrames.begin() + static_cast<std::ptrdiff_t>(t * encoderDim),
                       encoderFrames.begin() + static_cast<std::ptrdiff_t>((t + 1) * encoderDim));
    }
    const ParaformerCif::Result fired =
        ParaformerCif::integrateAndFireWithFireFrames(rows, recognition.alphas);
    // The decoder has 128 token slots, so with 150 fired embeddings the last 22 are dropped.
    const std::size_t tokens = std::min(fired.embeds.size(), ParaformerConfig::decoderMaxTokens);
    // Nothing fired, as can happen with very low weights: the decoder is skipped, and the result
    // has weights but no ids, which gives empty text.
    if (tokens == 0) {
        return recognition;
    }

    auto enc = zeroFloats({1, ParaformerConfig::decoderEncFrames, encoderDim});
    std::copy(encoderFrames.begin(), encoderFrames.end(), enc->data<float>());
    auto ac = zeroFloats({1, ParaformerConfig::decoderMaxTokens, encoderDim});
    // Each embedding fills one slot of 512 values from the front; `tn` tells the decoder how many
    // slots are in use.
    for (std::size_t k = 0; k < tokens; ++k) {
        std::copy(fired.embeds[k].begin(), fired.embeds[k].end(), ac->data<float>() + k * encoderDim);
    }
    const auto decoded = models_.decoder->prediction(platform::DictionaryFeatureProvider(
        {{"enc", enc}, {"elen", int32Scalar(frames)}, {"ac", ac}, {"tn", int32Scalar(tokens)}}));
    const auto logits = ModelOutput::require(decoded, "logits", "Paraformer decoder produced no `logits`");
    ModelOutput::requireShape(*logits, "Paraformer decoder", "logits", {1, tokens, 1});
    // Takes the best-scoring id for each used slot, so the padded slots add no tokens.
    recognition.slotIds = LogitsArgmax::argmaxPerFrame(*logits, tokens);
    return recognition;
}

} // namespace sonqua
