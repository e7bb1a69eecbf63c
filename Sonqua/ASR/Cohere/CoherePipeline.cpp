/*
 * Loads the encoder, decoder and vocabulary and turns audio into text with them. Each window
 * passes through the mel front end, is fitted to the encoder's fixed length, encoded, and decoded
 * to token ids by CohereDecoderLoop. transcribe handles one window; transcribeLong slides
 * overlapping windows over longer audio and merges their ids before making the text. Both public
 * paths hold mutex_ while they work, and transcribeWindow relies on them for that. The models are
 * passed in by the caller, so the pipeline itself keeps only the front end.
 */
#include "Sonqua/ASR/Cohere/CoherePipeline.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <nlohmann/json.hpp>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Cohere/CohereAsrError.h"
#include "Sonqua/ASR/Cohere/CohereDecoderLoop.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "Sonqua/Shared/Recognition/VocabularyFile.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using Clock = std::chrono::steady_clock;

// The encoder's fixed input, 35 s of 10 ms frames, and the states it makes of them.
constexpr std::size_t cohereMelFrames = 3500;
constexpr std::size_t cohereEncoderFrames = 438;
// 30 s at 16 kHz: the 35 s window less the 5 s overlap, so neighbouring windows share 80000
// samples. It has to stay in step with maxSamples and the overlap in CohereAsrConfig.
constexpr std::size_t cohereWindowHop = 480000;
constexpr std::size_t cohereMergeWindowTokens = 32;
constexpr std::size_t cohereMergeMinMatch = 4;

// Measured on the steady clock, so a change of the system time does not distort the durations.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// A vocabulary is one JSON object; the shared reader takes arrays as well. Valid JSON whose first
// character past whitespace (and a byte-order mark) is a brace is an object.
bool isJSONObjectText(std::string_view text) {
    // The byte-order mark is not among the whitespace characters skipped below, so it has to go
    // first.
    if (text.starts_with("\xEF\xBB\xBF")) {
        text.remove_prefix(3);
    }
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    return first != std::string_view::npos && text[first] == '{';
}

// Turns JSON errors into modelNotFound, so that a broken vocabulary is reported like a missing
// model; errors from reading the file pass through unchanged.
Vocabulary loadCohereVocabulary(const fs::path& vocabDir) {
    const std::string text = VocabularyFile::read(vocabDir / ModelNames::CohereTranscribe::vocab);
    std::optional<Vocabulary> vocabulary;
    try {
        vocabulary = VocabularyFile::parse(text);
    } catch (const nlohmann::json::exception& error) {
        throw CohereAsrError::modelNotFound(std::string("Invalid vocab.json format (not JSON: ") +
                                            error.what() + ")");
    }
    // The brace test is enough only because the text has already parsed as JSON by this point.
    if (!vocabulary || !isJSONObjectText(text)) {
        throw CohereAsrError::modelNotFound("Invalid vocab.json format");
    }
    CoherePipeline::logger().info(fmt::format("Loaded vocabulary with {} tokens", vocabulary->size()));
    return std::move(*vocabulary);
}

// As runCohereEncoder returns it, hidden is not null and its axis 1 holds at least one state,
// which the decoder loop counts on.
struct EncoderOutput {
    std::shared_ptr<MultiArray> hidden;
    std::size_t validFrames = 0;
};

// Needs at least 128 rows of at least 3500 values each, since the copy below checks no length.
// transcribeWindow ensures this by its band check and by padOrTruncate.
EncoderOutput runCohereEncoder(const platform::Model& encoder, const std::vector<std::vector<float>>& mel,
                               std::size_t featureLength) {
    auto features =
        MultiArray::make({1, CohereAsrConfig::numMelBins, cohereMelFrames}, MultiArrayDataType::float32);
    float* values = features->data<float>();
    for (std::size_t band = 0; band < CohereAsrConfig::numMelBins; ++band) {
        // Lays the bands one after the other, as the shape [1, 128, 3500] asks: band 2 starts at
        // value 7000.
        std::copy_n(mel[band].begin(), cohereMelFrames, values + band * cohereMelFrames);
    }
    auto length = MultiArray::make({1}, MultiArrayDataType::int32);
    // Tells the encoder how many of the 3500 frames are audio; the rest are padding.
    length->data<std::int32_t>()[0] = static_cast<std::int32_t>(featureLength);
    const platform::DictionaryFeatureProvider outputs = encoder.prediction(
        platform::DictionaryFeatureProvider({{"input_features", features}, {"feature_length", length}}));
    EncoderOutput output;
    output.hidden = outputs.multiArray("hidden_states");
    if (output.hidden == nullptr) {
        throw CohereAsrError::encodingFailed("Encoder output missing 'hidden_states'");
    }
    // The encoder length is read from axis 1; without one there is nothing to attend to.
    const auto& shape = output.hidden->shape();
    if (shape.size() < 2 || shape[1] == 0) {
        throw CohereAsrError::encodingFailed(fmt::format(
            "Encoder output 'hidden_states' has shape [{}], expected [1, S, …] with S of at least 1",
            fmt::join(shape, ", ")));
    }
    // The decoder must not attend to states made from padding, so the mel length is scaled to
    // encoder states here and later becomes the cross-attention mask.
    output.validFrames =
        CoherePipeline::encoderValidFrames(featureLength, shape[1], cohereMelFrames, cohereEncoderFrames);
    return output;
}

} // namespace

std::string_view CoherePipeline::DecoderVariant::name() const {
    return value_ == v2 ? "v2" : "v1";
}

std::string_view CoherePipeline::DecoderVariant::compiledFileName() const {
    return value_ == v2 ? ModelNames::CohereTranscribe::decoderCacheExternalV2CompiledFile
                        : ModelNames::CohereTranscribe::decoderCacheExternalCompiledFile;
}

const AppLogger& CoherePipeline::logger() {
    // Created on first use and shared from then on; the language makes this initialisation safe
    // between threads.
    static const AppLogger shared("CoherePipeline");
    return shared;
}

CoherePipeline::CoherePipeline(CohereMelSpectrogram mel) : melExtractor_(std::move(mel)) {}

CoherePipeline::LoadedModels CoherePipeline::loadModels(const fs::path& encoderDir,
                                                        const fs::path& decoderDir, const fs::path& vocabDir,
                                                        DecoderVariant variant,
                                                        platform::ComputeUnits computeUnits) {
    const platform::ModelConfiguration configuration{.computeUnits = computeUnits};
    const fs::path decoderPath = decoderDir / variant.compiledFileName();
    std::error_code error;
    // The decoder is looked for before anything is loaded, so a wrong directory or variant fails
    // at once and not after the encoder has loaded. With the error code, a file system failure
    // counts as not found and does not throw its own exception.
    if (!fs::exists(decoderPath, error)) {
        throw CohereAsrError::modelNotFound("Decoder not found at " + decoderPath.string() +
                                            " (variant: " + std::string(variant.name()) + ").");
    }
    const fs::path encoderPath = encoderDir / ModelNames::CohereTranscribe::encoderCompiledFile;
    LoadedModels models;
    models.decoderVariant = variant;
    logger().info("Loading encoder from " + encoderPath.string());
    models.encoder = platform::Model::load(encoderPath, configuration);
    logger().info("Loading decoder from " + decoderPath.string());
    models.decoder = platform::Model::load(decoderPath, configuration);
    // The decoder loop feeds the caches in as inputs and takes their type from this one, so a
    // decoder that keeps its cache inside cannot be driven by it.
    if (!models.decoder->modelDescription().inputDescriptionsByName.contains("k_cache_0")) {
        throw CohereAsrError::decodingFailed("Decoder at " + decoderPath.string() +
                                             " is not cache-external (missing k_cache_0).");
    }
    models.vocabulary = loadCohereVocabulary(vocabDir);
    return models;
}

std::size_t CoherePipeline::encoderValidFrames(std::size_t featureLength, std::size_t encoderSeqLen,
                                               std::size_t melFrames, std::size_t encoderFrames) {
    // Rounds up, so a state only partly covered by audio counts as valid: 1000 mel frames give
    // 1000 · 438 / 3500 = 125.14, hence 126.
    const double scaled = std::ceil(static_cast<double>(featureLength) * static_cast<double>(encoderFrames) /
                                    static_cast<double>(melFrames));
    const double clamped = std::min(static_cast<double>(encoderSeqLen), scaled);
    // At least one state stays valid, even for a length of 0, so that the cross-attention mask
    // leaves something to attend to.
    return std::max<std::size_t>(1, static_cast<std::size_t>(std::max(clamped, 0.0)));
}

// Takes no lock itself; both callers already hold mutex_.
CoherePipeline::WindowTokens CoherePipeline::transcribeWindow(std::span<const float> audio,
                                                              const LoadedModels& models,
                                                              CohereAsrConfig::Language language,
                                                              int maxNewTokens, float repetitionPenalty,
                                                              int noRepeatNgram) const {
    const auto bands = static_cast<std::size_t>(melExtractor_.config().nMels);
    // Checked before any work, because runCohereEncoder reads exactly numMelBins rows and a front
    // end with fewer would send it past the end.
    if (bands != CohereAsrConfig::numMelBins) {
        throw CohereAsrError::invalidInput(fmt::format(
            "The mel front end gives {} bands; the encoder takes {}", bands, CohereAsrConfig::numMelBins));
    }
    CohereMelSpectrogram::Output features = melExtractor_.compute(audio);
    const CohereMelSpectrogram::Fitted fitted =
        CohereMelSpectrogram::padOrTruncate(std::move(features.mel), features.validFrames, cohereMelFrames);
    // Audio shorter than one hop has no valid frame; at a hop of 160 that means fewer than 160
    // samples.
    if (fitted.featureLength < 1) {
        throw CohereAsrError::invalidInput("Audio too short to extract mel features");
    }

    WindowTokens window;
    const Clock::time_point encoderStart = Clock::now();
    const EncoderOutput encoded = runCohereEncoder(*models.encoder, fitted.mel, fitted.featureLength);
    window.encoderSeconds = secondsSince(encoderStart);

    const Clock::time_point decoderStart = Clock::now();
    // The self-attention mask's shape has to suit the decoder that was loaded, so it follows from
    // the variant stored with the models and is not a choice of the caller.
    window.ids = CohereDecoderLoop::decode(*models.decoder, encoded.hidden, encoded.validFrames,
                                           {.language = language,
                                            .maxNewTokens = maxNewTokens,
                                            .repetitionPenalty = repetitionPenalty,
                                            .noRepeatNgram = noRepeatNgram,
                                            .useStaticSelfMask = models.decoderVariant.usesStaticSelfMask()});
    window.decoderSeconds = secondsSince(decoderStart);
    return window;
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribe(std::span<const float> audio,
                                                               const LoadedModels& models,
                                                               CohereAsrConfig::Language language,
                                                               int maxNewTokens, float repetitionPenalty,
                                                               int noRepeatNgram) {
    std::lock_guard lock(mutex_);
    // Taken after the lock, so totalSeconds leaves out the time spent waiting for another
    // transcription.
    const Clock::time_point start = Clock::now();
    WindowTokens window =
        transcribeWindow(audio, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram);
    TranscriptionResult result;
    // The text is made before the ids are moved into the result; the other way round it would be
    // built from a moved-from vector.
    result.text = CohereText::convertTokensToText(window.ids, models.vocabulary);
    result.tokenIds = std::move(window.ids);
    result.encoderSeconds = window.encoderSeconds;
    result.decoderSeconds = window.decoderSeconds;
    result.totalSeconds = secondsSince(start);
    return result;
}

CoherePipeline::TranscriptionResult CoherePipeline::transcribeLong(std::span<const float> audio,
                                                                   const LoadedModels& models,
                                                                   CohereAsrConfig::Language language,
                                                                   int maxNewTokens, float repetitionPenalty,
                                                                   int noRepeatNgram) {
    // Decided before locking, because transcribe takes mutex_ itself and must not be called with
    // it held.
    if (audio.size() <= CohereAsrConfig::maxSamples) {
        return transcribe(audio, models, language, maxNewTokens, repetitionPenalty, noRepeatNgram);
    }
    std::lock_guard lock(mutex_);
    const Clock::time_point start = Clock::now();
    TranscriptionResult result;
    // 1200000 samples (75 s) give windows starting at 0, 480000 and 960000, the last one 240000
    // long. A further window is started only if the one before stopped short of the end, so the
    // last holds more than the 80000 shared samples and is not too short for the front end.
    for (std::size_t first = 0;; first += cohereWindowHop) {
        const std::size_t end = std::min(audio.size(), first + CohereAsrConfig::maxSamples);
        WindowTokens window = transcribeWindow(audio.subspan(first, end - first), models, language,
                                               maxNewTokens, repetitionPenalty, noRepeatNgram);
        result.encoderSeconds += window.encoderSeconds;
        result.decoderSeconds += window.decoderSeconds;
        // The shared 5 s are decoded twice, so each window's ids are merged into all those
        // gathered so far, not simply appended.
        result.tokenIds =
            mergeTokenStreams(result.tokenIds, window.ids, cohereMergeWindowTokens, cohereMergeMinMatch);
        // Stops as soon as a window reaches the end; another one would hold only audio that has
        // already been decoded.
        if (first + CohereAsrConfig::maxSamples >= audio.size()) {
            break;
        }
    }
    // Converted once from the merged ids, so the text and tokenIds of the result agree and no
    // window texts need joining.
    result.text = CohereText::convertTokensToText(result.tokenIds, models.vocabulary);
    result.totalSeconds = secondsSince(start);
    return result;
}

} // namespace sonqua
