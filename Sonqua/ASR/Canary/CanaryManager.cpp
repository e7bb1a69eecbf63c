/*
 * Turns audio into text by sending each window through the preprocessor, the encoder and a greedy
 * decoder loop, then joining the token ids and detokenizing them once at the end. Each stage hands
 * its arrays to the next in a small struct, and the shapes of the encoder and decoder outputs are
 * checked before their strides are used. The models and the prompt are fixed at construction, and
 * the arrays written while decoding are local to each window. A mutex held for the whole call
 * keeps transcriptions from overlapping.
 */
#include "Sonqua/ASR/Canary/CanaryManager.h"

#include <algorithm>
#include <utility>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Canary/CanaryConfig.h"
#include "Sonqua/ASR/Canary/CanaryText.h"
#include "Sonqua/ASR/ModelOutput.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr std::size_t canaryHiddenSize = CanaryConfig::encoderHidden;
constexpr std::size_t canaryEncoderFrames = CanaryConfig::encoderFrames;
// Consecutive windows share 3 s, about 40 tokens of speech; the join looks at the last and first 32.
constexpr std::size_t canaryMergeWindowTokens = 32;
constexpr std::size_t canaryMergeMinMatch = 4;

std::shared_ptr<MultiArray> canaryInt32Scalar(double value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    // Saturates, and a NaN gives 0, so an odd length from a model never overflows.
    array->setNumber(0, value);
    return array;
}

// Element 0 of a length output; an empty one would be read past its end.
double canaryFirstElement(const MultiArray& array, const std::string& stage, const std::string& name) {
    if (array.count() == 0) {
        throw ASRError::processingFailed("Canary " + stage + " output `" + name + "` is empty");
    }
    return array.number(0);
}

struct CanaryPreprocessed {
    std::shared_ptr<MultiArray> mel;
    std::shared_ptr<MultiArray> melLength;
};

// Needs audio of at most maxSamples, which CanaryConfig::windows ensures. A shorter window fills
// only the front of the fixed-size signal, and audio_length carries the true sample count: 80000
// samples occupy the first third of 240000.
CanaryPreprocessed runCanaryPreprocessor(const platform::Model& preprocessor, std::span<const float> audio) {
    auto signal = MultiArray::make({1, CanaryConfig::maxSamples}, MultiArrayDataType::float32);
    std::copy_n(audio.begin(), std::min(audio.size(), CanaryConfig::maxSamples), signal->data<float>());
    const DictionaryFeatureProvider outputs = preprocessor.prediction(DictionaryFeatureProvider({
        {"audio_signal", signal},
        {"audio_length", canaryInt32Scalar(static_cast<double>(audio.size()))},
    }));
    const std::string missing = "Canary preprocessor produced no `processed`";
    return {ModelOutput::require(outputs, "processed", missing),
            ModelOutput::require(outputs, "processed_length", missing)};
}

struct CanaryEncoded {
    std::shared_ptr<MultiArray> encoder;
    // Kept as the double read from the model; makeCanaryDecoderContext turns it into a frame count
    // within 1 to 188.
    double length = 0;
};

CanaryEncoded runCanaryEncoder(const platform::Model& encoder, const CanaryPreprocessed& preprocessed) {
    const DictionaryFeatureProvider outputs = encoder.prediction(DictionaryFeatureProvider({
        {"features", preprocessed.mel},
        {"features_length",
         canaryInt32Scalar(canaryFirstElement(*preprocessed.melLength, "preprocessor", "processed_length"))},
    }));
    CanaryEncoded encoded;
    encoded.encoder = ModelOutput::require(outputs, "encoder", "Canary encoder produced no `encoder`");
    // Hidden units along axis 1, frames along axis 2.
    ModelOutput::requireShape(*encoded.encoder, "Canary encoder", "encoder",
                              {1, canaryHiddenSize, canaryEncoderFrames});
    // This output is optional: without it all 188 frames count as valid, while a present but empty
    // one throws.
    const auto length = outputs.multiArray("encoder_length");
    encoded.length = length != nullptr ? canaryFirstElement(*length, "encoder", "encoder_length")
                                       : static_cast<double>(canaryEncoderFrames);
    return encoded;
}

struct CanaryDecoderContext {
    std::shared_ptr<MultiArray> embeddings;
    std::shared_ptr<MultiArray> mask;
};

CanaryDecoderContext makeCanaryDecoderContext(const CanaryEncoded& encoded) {
    CanaryDecoderContext context;
    // The decoder reads frame-major states: transpose [1, unit, frame] to [1, frame, unit].
    context.embeddings =
        MultiArray::make({1, canaryEncoderFrames, canaryHiddenSize}, MultiArrayDataType::float32);
    const MultiArray& source = *encoded.encoder;
    float* embeddings = context.embeddings->data<float>();
    // For a contiguous source, frame 2 of unit 5 is element 5 * 188 + 2 = 942 and lands at 2 *
    // 1024 + 5 = 2053. Going through the strides keeps this right when the model's output has
    // padded rows.
    for (std::size_t t = 0; t < canaryEncoderFrames; ++t) {
        ModelOutput::copyStrided(source, t * source.strides()[2], source.strides()[1], canaryHiddenSize,
                                 embeddings + t * canaryHiddenSize);
    }
    // At least the first frame stays visible, whatever length the encoder reported.
    std::size_t valid = 1;
    // Comparing as doubles before the cast keeps huge values out of the conversion to size_t. 94.7
    // gives 94 frames, 500 gives 188, and a NaN fails both tests and leaves 1.
    if (encoded.length >= static_cast<double>(canaryEncoderFrames)) {
        valid = canaryEncoderFrames;
    } else if (encoded.length >= 1) {
        valid = static_cast<std::size_t>(encoded.length);
    }
    context.mask = MultiArray::make({1, canaryEncoderFrames}, MultiArrayDataType::float32);
    std::fill_n(context.mask->data<float>(), valid, 1.0f);
    return context;
}

// Generates ids until the end token appears or the sequence is full. With a 10-token prompt and a
// length of 128 there is room for 118 ids; the end token itself is not returned.
std::vector<int> canaryGreedyDecode(const CanaryModels& models, std::span<const std::int32_t> prompt,
                                    const CanaryDecoderContext& context) {
    const std::size_t length = CanaryManager::decoderSequenceLength(*models.decoder);
    auto inputIds = MultiArray::make({1, length}, MultiArrayDataType::int32);
    auto decoderMask = MultiArray::make({1, length}, MultiArrayDataType::float32);
    std::size_t position = std::min(length, prompt.size());
    std::copy_n(prompt.begin(), position, inputIds->data<std::int32_t>());
    std::fill_n(decoderMask->data<float>(), position, 1.0f);
    auto hidden = MultiArray::make({1, canaryHiddenSize}, MultiArrayDataType::float32);

    std::vector<int> ids;
    // A prompt that fills the sequence leaves no slot for output, so the window gives no ids and
    // the decoder is not run.
    if (prompt.size() >= length) {
        return ids;
    }
    while (true) {
        const DictionaryFeatureProvider decoded = models.decoder->prediction(DictionaryFeatureProvider({
            {"input_ids", inputIds},
            {"decoder_mask", decoderMask},
            {"encoder_embeddings", context.embeddings},
            {"encoder_mask", context.mask},
        }));
        const auto states = ModelOutput::require(decoded, "decoder", "Canary decoder produced no `decoder`");
        // Sequence positions along axis 1, hidden units along axis 2.
        ModelOutput::requireShape(*states, "Canary decoder", "decoder", {1, length, canaryHiddenSize});
        // The state at the last filled position predicts the token after it: with 10 prompt tokens
        // the first pass reads row 9 and the new id goes into slot 10.
        ModelOutput::copyStrided(*states, (position - 1) * states->strides()[1], states->strides()[2],
                                 canaryHiddenSize, hidden->data<float>());

        const DictionaryFeatureProvider projected =
            models.projection->prediction(DictionaryFeatureProvider({{"hidden", hidden}}));
        const auto logits =
            ModelOutput::require(projected, "logits", "Canary projection produced no `logits`");
        const int id = CanaryText::argmax(*logits);
        if (id == CanaryConfig::eosId) {
            return ids;
        }
        ids.push_back(id);
        // The id and its mask entry are set together, so the next pass, which is given the same
        // arrays, sees one more token.
        inputIds->data<std::int32_t>()[position] = id;
        decoderMask->data<float>()[position] = 1.0f;
        ++position;
        if (position == length) {
            return ids;
        }
    }
}

} // namespace

// The prompt must not be empty, since decoding starts from the state of its last token.
CanaryManager::CanaryManager(CanaryModels models, std::vector<std::int32_t> prompt)
    : models_(std::move(models)), prompt_(std::move(prompt)) {}

CanaryManager CanaryManager::load(CanaryPrecision precision, const DownloadProgressHandler& progressHandler,
                                  const DownloadContext& context) {
    const std::filesystem::path folder = CanaryModels::download(precision, false, progressHandler, context);
    // The manager holds a mutex and cannot be moved, so it must be constructed directly in the
    // return statement.
    return CanaryManager(CanaryModels::load(folder, precision),
                         std::vector<std::int32_t>(CanaryConfig::promptEnTranscribePnc.begin(),
                                                   CanaryConfig::promptEnTranscribePnc.end()));
}

std::size_t CanaryManager::decoderSequenceLength(const platform::Model& decoder) {
    const auto& inputs = decoder.modelDescription().inputDescriptionsByName;
    const auto input = inputs.find("input_ids");
    // Covers a decoder without the input, without an array constraint, or with an empty shape; a
    // declared shape of [1, 256] gives 256.
    if (input == inputs.end() || !input->second.multiArrayConstraint ||
        input->second.multiArrayConstraint->shape.empty()) {
        return CanaryConfig::maxDecoderSteps;
    }
    const std::size_t declared = input->second.multiArrayConstraint->shape.back();
    // A size left open (0) would leave no room for even the prompt.
    return declared == 0 ? CanaryConfig::maxDecoderSteps : declared;
}

// Reading and resampling happen before the lock is taken, so only the model work waits for other
// calls.
std::string CanaryManager::transcribe(const std::filesystem::path& audioFile) {
    const std::vector<float> samples =
        AudioConverter(static_cast<double>(CanaryConfig::sampleRate), false).resampleAudioFile(audioFile);
    return transcribe(samples);
}

std::string CanaryManager::transcribe(std::span<const float> audio) {
    std::lock_guard lock(mutex_);
    std::vector<int> merged;
    // Windows must be joined in time order, as each merge matches the end of the ids so far
    // against the start of the next window's. Empty audio still yields one empty window, which
    // goes through the models too.
    for (const auto& [start, end] : CanaryConfig::windows(audio.size())) {
        merged = mergeTokenStreams(merged, transcribeWindow(audio.subspan(start, end - start)),
                                   canaryMergeWindowTokens, canaryMergeMinMatch);
    }
    return CanaryText::detokenize(merged, *models_.tokenizer);
}

std::vector<int> CanaryManager::transcribeWindow(std::span<const float> audio) const {
    const CanaryPreprocessed preprocessed = runCanaryPreprocessor(*models_.preprocessor, audio);
    const CanaryEncoded encoded = runCanaryEncoder(*models_.encoder, preprocessed);
    return canaryGreedyDecode(models_, prompt_, makeCanaryDecoderContext(encoded));
}

} // namespace sonqua
