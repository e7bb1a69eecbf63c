/*
 * Turns buffered audio into text, chunk by chunk, with the Nemotron streaming networks. Audio is
 * appended to audioBuffer_; drainCompleteChunks() cuts it into chunks, and processChunk() takes
 * each through mel extraction, the encoder and the greedy decoder, carrying caches and decoder
 * state to the next. Tokens gather until finish() hands out the transcript or a reset drops them.
 * Models must be loaded before anything is decoded, though audio may be appended earlier. The
 * public methods take mutex_, which is not recursive, so the private helpers expect it to be held
 * already and must not call a public method that locks it.
 */
#include "Sonqua/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.h"

#include <map>
#include <set>

#include <fmt/format.h>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/Nemotron/NemotronGreedyDecoder.h"
#include "Sonqua/ASR/Streaming/Nemotron/NemotronMelWindow.h"
#include "Sonqua/ASR/Streaming/StreamingAsrUtils.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Recognizers.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace fs = std::filesystem;
namespace Names = ModelNames::NemotronStreaming;
using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// One encoder frame is eight 10 ms mel frames.
constexpr double secondsPerEncoderFrame = 0.08;

std::shared_ptr<MultiArray> int32Scalar(std::int64_t value) {
    auto array = MultiArray::make({1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(value);
    return array;
}

} // namespace

StreamingNemotronAsrManager::StreamingNemotronAsrManager(
    std::optional<platform::ModelConfiguration> configuration,
    std::optional<NemotronChunkSize> requestedChunkSize)
    : requestedChunkSize_(requestedChunkSize),
      configuration_(configuration.value_or(
          MLModelConfigurationUtils::defaultConfiguration(platform::ComputeUnits::cpuAndNeuralEngine))) {}

std::string StreamingNemotronAsrManager::displayName() const {
    std::lock_guard lock(mutex_);
    return fmt::format("Nemotron 0.6B ({}ms)", config_.chunkMs);
}

NemotronStreamingConfig StreamingNemotronAsrManager::config() const {
    std::lock_guard lock(mutex_);
    return config_;
}

// Replaces the geometry alone. The mel extractor keeps its old size until the next load, and the
// caches and decoder state keep theirs until a load or reset. A load from a folder with a metadata
// file overwrites what is set here.
void StreamingNemotronAsrManager::setConfig(NemotronStreamingConfig config) {
    std::lock_guard lock(mutex_);
    config_ = std::move(config);
}

platform::ModelConfiguration StreamingNemotronAsrManager::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

// Takes effect at the next load, because networks already loaded were given the earlier
// configuration.
void StreamingNemotronAsrManager::setConfiguration(platform::ModelConfiguration configuration) {
    std::lock_guard lock(mutex_);
    configuration_ = std::move(configuration);
}

void StreamingNemotronAsrManager::loadModelsFrom(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    loadModelsFromLocked(folder);
}

// The geometry has to come first, since the mel extractor, the state arrays and the probe input
// are all sized from it. Buffered audio, gathered tokens and the frame count are not touched by a
// load.
void StreamingNemotronAsrManager::loadModelsFromLocked(const fs::path& folder) {
    logger_.info("Loading Nemotron CoreML models from " + folder.string() + "...");
    if (const fs::path metadata = folder / std::string(Names::metadata); HubFiles::exists(metadata)) {
        config_ = NemotronStreamingConfig::load(metadata);
        logger_.info(fmt::format("Loaded config: {}ms chunks, {} mel frames", config_.chunkMs,
                                 config_.chunkMelFrames));
    }
    melExtractor_.emplace(static_cast<int>(config_.melFeatures));
    encoder_ = platform::Model::load(folder / std::string(Names::encoderInt8File), configuration_);
    decoder_ = platform::Model::load(folder / std::string(Names::decoderFile), configuration_);
    joint_ = platform::Model::load(folder / std::string(Names::jointFile), configuration_);
    // A fused stage of an earlier folder must not run with this folder's networks.
    decoderJoint_.reset();
    if (const fs::path fused = folder / std::string(Names::decoderJointFile); HubFiles::exists(fused)) {
        decoderJoint_ = platform::Model::load(fused, configuration_);
        logger_.info("Loaded fused decoder_joint (B1) — merged inner-loop path enabled");
    }
    tokenizer_ = std::make_shared<const Tokenizer>(folder / std::string(Names::tokenizer));
    // The probe feeds caches_ to the encoder and throws without them, so the states must exist
    // before it runs.
    resetStatesLocked();
    if (!encoderProducesNonZeroOutput()) {
        throw ASRError::encoderInstantiationFailed(
            "Nemotron int8 encoder returned all-zero output on a load-time probe — the ANE program did not "
            "instantiate (see CoreML ANEProgramProcessRequestDirect status=0x12). This is a known iPadOS "
            "cold-start failure; re-download or update the encoder model.");
    }
    // The probe was handed the cache arrays themselves, so the first real chunk starts from newly
    // made ones.
    resetStatesLocked();
    logger_.info(fmt::format("Nemotron models loaded successfully ({}ms chunks).", config_.chunkMs));
}

void StreamingNemotronAsrManager::loadModels(const std::optional<fs::path>& baseFolder,
                                             const std::optional<platform::ModelConfiguration>& configuration,
                                             const DownloadProgressHandler& progressHandler) {
    if (configuration) {
        // The lock ends with this block: loadModelsFrom() below locks the same mutex, and holding
        // it here as well would block the thread on itself.
        std::lock_guard lock(mutex_);
        configuration_ = *configuration;
    }
    const fs::path base = baseFolder.value_or(MLModelConfigurationUtils::defaultModelsDirectory());
    const Repo repo = requestedChunkSize_ ? requestedChunkSize_->repo() : Repo(Repo::nemotronStreaming2240);
    // The metadata file and the fused stage are not listed, because loading copes without either:
    // the geometry then stays as it is, and the separate decoder and joint networks do the work.
    const std::set<std::string> required{std::string(Names::encoderInt8File), std::string(Names::decoderFile),
                                         std::string(Names::jointFile), std::string(Names::tokenizer)};
    // The download runs without the lock; the load takes it.
    ModelHub::loadWithRecovery(repo, base, required, std::nullopt, DownloadConfig::defaultConfig(),
                               progressHandler, [&] { loadModelsFrom(base / repo.folderName()); });
}

void StreamingNemotronAsrManager::loadModels() {
    loadModels(std::nullopt);
}

// Runs the encoder once on made-up input and reports whether it answers with anything but zeros.
// The cache outputs are ignored, so no streaming state advances.
bool StreamingNemotronAsrManager::encoderProducesNonZeroOutput() const {
    if (!encoder_ || !caches_.channel || !caches_.time || !caches_.len) {
        throw ASRError::notInitialized();
    }
    auto mel = MultiArray::make(
        {1, static_cast<std::size_t>(config_.melFeatures), static_cast<std::size_t>(config_.totalMelFrames)},
        MultiArrayDataType::float32);
    float* values = mel->data<float>();
    for (std::size_t k = 0; k < mel->count(); ++k) {
        // A repeating ramp from 0.1 to 0.26 that never reaches zero, so an all-zero answer cannot
        // be put down to silent input.
        values[k] = static_cast<float>(k % 17) * 0.01f + 0.1f;
    }
    const DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"mel", mel},
        {"mel_length", int32Scalar(config_.totalMelFrames)},
        {"cache_channel", caches_.channel},
        {"cache_time", caches_.time},
        {"cache_len", caches_.len}});
    const auto encoded = encoder_->prediction(inputs).multiArray("encoded");
    if (!encoded) {
        throw ASRError::processingFailed("Encoder probe produced no `encoded` output");
    }
    // One non-zero element settles it, so a working encoder usually ends the scan early. An output
    // without elements counts as all zero.
    for (std::size_t i = 0; i < encoded->count(); ++i) {
        if (static_cast<float>(encoded->number(i)) != 0.0f) {
            return true;
        }
    }
    return false;
}

// Renews only what the networks carry between chunks; tokens, timings, buffered audio and the
// frame count belong to resetLocked().
void StreamingNemotronAsrManager::resetStatesLocked() {
    const auto initial =
        EncoderCacheManager::createInitialCaches({config_.cacheChannelShape, config_.cacheTimeShape, {1}});
    initial.len->data<std::int32_t>()[0] = 1;
    // With the default geometry this is [2, 1, 640]. Both state arrays are made before any member
    // is assigned, so an allocation that throws leaves the earlier state whole.
    const std::vector<std::int64_t> stateShape{config_.decoderLayers, 1, config_.decoderHidden};
    auto h = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    auto c = EncoderCacheManager::createZeroArray(stateShape, MultiArrayDataType::float32);
    caches_ = {initial.channel, initial.time, initial.len};
    melCache_.reset();
    hState_ = std::move(h);
    cState_ = std::move(c);
    // No token has been emitted yet, so the blank id stands in as the previous token for the first
    // decoding step.
    lastToken_ = static_cast<std::int32_t>(config_.blankIdx);
}

// The tokenizer is left out on purpose of decoding: processChunk() can run without it and then
// stores empty pieces, while finish() tests for it separately.
void StreamingNemotronAsrManager::requireStages() const {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_) {
        throw ASRError::notInitialized();
    }
}

void StreamingNemotronAsrManager::appendAudio(const platform::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
}

std::string StreamingNemotronAsrManager::process(const platform::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    // Comes before the append, so a call made without models throws and leaves the buffer as it
    // was. appendAudio() has no such test and can gather audio ahead of loading.
    requireStages();
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
    drainCompleteChunks();
    return {};
}

void StreamingNemotronAsrManager::processBufferedAudio() {
    std::lock_guard lock(mutex_);
    requireStages();
    drainCompleteChunks();
}

void StreamingNemotronAsrManager::drainCompleteChunks() {
    // With 224 mel frames a chunk is 35,840 samples, so 80,000 buffered samples give two chunks
    // and leave 8,320 for later. The loop needs a length above zero, which
    // NemotronStreamingConfig::load() ensures for the values it returns.
    const auto chunk = static_cast<std::size_t>(config_.chunkSamples());
    // The decoded prefix is cut once, also when a chunk fails (which itself stays buffered).
    std::size_t consumed = 0;
    try {
        while (audioBuffer_.size() - consumed >= chunk) {
            // The span points into audioBuffer_, so the buffer must not be changed while a chunk
            // is being processed.
            processChunk(std::span<const float>(audioBuffer_).subspan(consumed, chunk));
            // Counted only after processChunk() returns, which is what keeps a failed chunk out of
            // the part that is cut off.
            consumed += chunk;
        }
    } catch (...) {
        audioBuffer_.erase(audioBuffer_.begin(),
                           audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
        throw;
    }
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
}

std::string StreamingNemotronAsrManager::finish() {
    std::lock_guard lock(mutex_);
    // Tested before any audio is decoded, so a missing tokenizer cannot use up samples for a
    // transcript that could not be written.
    if (!tokenizer_) {
        throw ASRError::notInitialized();
    }
    requireStages();
    // Whole chunks first, so that nothing past the first chunk is dropped with the padded tail.
    drainCompleteChunks();
    StreamingAsrUtils::processRemainingAudio(audioBuffer_, static_cast<std::size_t>(config_.chunkSamples()),
                                             [this](std::span<const float> chunk) { processChunk(chunk); });
    // Must be built before the lists are emptied, as it is decoded from accumulatedTokenIds_.
    std::string transcript = transcriptLocked();
    lastFinishTokenTimings_ = std::move(accumulatedTokenTimings_);
    // A moved-from vector has an unspecified content, so it is cleared explicitly.
    // absoluteFrameBase_ is not set back, so the timings after a finish() continue on the same
    // time line until a reset.
    accumulatedTokenTimings_.clear();
    accumulatedTokenIds_.clear();
    return transcript;
}

std::pair<std::string, std::vector<TokenTiming>> StreamingNemotronAsrManager::finishWithTokenTimings() {
    std::string text = finish();
    return {std::move(text), lastFinishTokenTimings()};
}

void StreamingNemotronAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

void StreamingNemotronAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimings_.clear();
    lastFinishTokenTimings_.clear();
    processedChunks_ = 0;
    absoluteFrameBase_ = 0;
    // A failure to make new arrays is logged and not passed on, so the caller carries on. The
    // earlier caches and decoder state are then still in place, while the lists and counters above
    // are already cleared.
    try {
        resetStatesLocked();
    } catch (const std::exception& error) {
        logger_.error(std::string("Failed to reset states: ") + error.what());
    }
}

// Drops the networks and then the state arrays that resetLocked() has just renewed, so decoding
// throws notInitialized until the next load. The geometry, the model configuration and the partial
// callback are kept.
void StreamingNemotronAsrManager::cleanup() {
    std::lock_guard lock(mutex_);
    resetLocked();
    melExtractor_.reset();
    encoder_.reset();
    decoder_.reset();
    joint_.reset();
    decoderJoint_.reset();
    tokenizer_.reset();
    caches_ = {};
    melCache_.reset();
    hState_.reset();
    cState_.reset();
    logger_.info("StreamingNemotronAsrManager resources cleaned up");
}

void StreamingNemotronAsrManager::setPartialCallback(TranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

void StreamingNemotronAsrManager::setPartialTranscriptCallback(PartialTranscriptCallback callback) {
    setPartialCallback(std::move(callback));
}

std::string StreamingNemotronAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return transcriptLocked();
}

std::vector<TokenTiming> StreamingNemotronAsrManager::getTokenTimings() const {
    std::lock_guard lock(mutex_);
    return accumulatedTokenTimings_;
}

std::vector<TokenTiming> StreamingNemotronAsrManager::lastFinishTokenTimings() const {
    std::lock_guard lock(mutex_);
    return lastFinishTokenTimings_;
}

std::int64_t StreamingNemotronAsrManager::processedChunks() const {
    std::lock_guard lock(mutex_);
    return processedChunks_;
}

bool StreamingNemotronAsrManager::usesFusedStage() const {
    std::lock_guard lock(mutex_);
    return decoderJoint_ != nullptr;
}

// Decodes the whole token list each time, so callers get the full text since the last finish or
// reset, not just what was added.
std::string StreamingNemotronAsrManager::transcriptLocked() const {
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : std::string();
}

// Works on local values until the decoder has returned and only then writes to the members. Keep
// anything that can fail in the networks above that point, or a chunk that is tried again would
// start from half-advanced state.
void StreamingNemotronAsrManager::processChunk(std::span<const float> samples) {
    if (!melExtractor_ || !encoder_ || !decoder_ || !joint_ || !caches_.channel || !caches_.time ||
        !caches_.len || !hState_ || !cState_) {
        throw ASRError::notInitialized();
    }
    const auto chunkMel = melExtractor_->melSpectrogram(samples);
    const NemotronMelWindow window(config_.melFeatures, config_.preEncodeCache, config_.totalMelFrames);
    const DictionaryFeatureProvider inputs(std::map<std::string, std::shared_ptr<MultiArray>>{
        {"mel", window.prependMelCache(*chunkMel, melCache_.get())},
        {"mel_length", int32Scalar(config_.totalMelFrames)},
        {"cache_channel", caches_.channel},
        {"cache_time", caches_.time},
        {"cache_len", caches_.len}});
    const DictionaryFeatureProvider outputs = encoder_->prediction(inputs);
    const auto found = EncoderCacheManager::extractCachesFromOutput(outputs, "cache_channel_out",
                                                                    "cache_time_out", "cache_len_out");
    const auto encoded = outputs.multiArray("encoded");
    if (!encoded) {
        throw ASRError::processingFailed("Encoder failed to produce output");
    }
    // Made before the commit because it allocates and may throw; it is stored in melCache_ only
    // after decoding.
    auto nextMelCache = window.extractMelCache(*chunkMel);
    // An output that is not three-dimensional counts as having no frames. Decoding is then
    // skipped, but the caches still move on and the chunk counts as processed.
    const std::size_t frames = encoded->shape().size() == 3 ? encoded->shape()[2] : 0;
    // Filled with the current state, so that with no frames to decode the commit below writes the
    // same token and arrays back.
    NemotronGreedyDecoder::Result decoded{{}, {lastToken_, hState_, cState_}};
    if (frames > 0) {
        // The fused network is passed as a pointer that is null when the folder had none; the
        // other two are required and go by reference.
        const NemotronGreedyDecoder decoder(*decoder_, *joint_, decoderJoint_.get(), config_.blankIdx);
        decoded = decoder.decode(*encoded, decoded.state);
    }

    // Decoded: from here on nothing fails, and the chunk's state is committed as a whole.
    caches_ = {found.channel ? found.channel : caches_.channel, found.time ? found.time : caches_.time,
               found.len ? found.len : caches_.len};
    melCache_ = std::move(nextMelCache);
    for (const auto& emission : decoded.emissions) {
        // Emission frames count from the start of this chunk, so the frames of earlier chunks are
        // added. With 28 frames before it, a token at frame 3 starts at 31 × 0.08 = 2.48 s and
        // ends at 2.56 s. Tokens from the same frame share both times.
        const double start =
            static_cast<double>(absoluteFrameBase_ + static_cast<std::int64_t>(emission.frame)) *
            secondsPerEncoderFrame;
        accumulatedTokenIds_.push_back(emission.tokenId);
        accumulatedTokenTimings_.push_back(
            {tokenizer_ ? tokenizer_->piece(emission.tokenId).value_or("") : std::string(), emission.tokenId,
             start, start + secondsPerEncoderFrame, 1.0f});
    }
    // Advanced by the encoder's frame count, not by the number of tokens, so a silent chunk moves
    // the clock too. It has to follow the loop, which needs the base of this chunk.
    absoluteFrameBase_ += static_cast<std::int64_t>(frames);
    lastToken_ = decoded.state.lastToken;
    hState_ = std::move(decoded.state.h);
    cState_ = std::move(decoded.state.c);
    // Called at most once per chunk, and only when it added tokens. It comes after the commit so
    // that the text includes them.
    if (!decoded.emissions.empty() && partialCallback_ && tokenizer_) {
        partialCallback_(transcriptLocked());
    }
    ++processedChunks_;
}

} // namespace sonqua
