/*
 * Transcribes a live stream in overlapping windows and reports when an utterance has ended. Audio
 * is buffered, cut into windows, turned into mel features, run through a cache-aware encoder and
 * decoded into tokens, which feed the transcript, the timestamps and the debounce. Models must be
 * loaded before the first full window is decoded. The buffer, caches, token lists and counters are
 * shared state guarded by one mutex: public methods take it, while the private helpers that touch
 * this state expect it to be held already.
 */
#include "Sonqua/ASR/Streaming/Eou/StreamingEouAsrManager.h"

#include <cmath>
#include <cstring>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Environment.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Sonqua/ASR/Streaming/EncoderCacheManager.h"
#include "Sonqua/ASR/Streaming/StreamingAsrUtils.h"
#include "Sonqua/Shared/Catalogue/ModelNames/Recognizers.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/HubFiles.h"
#include "Sonqua/Shared/Hub/ModelHub.h"
#include "Sonqua/Shared/ML/MLModelConfigurationUtils.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

constexpr std::int64_t eouManagerSampleRate = 16000;
// The mel processor, the pre-cache shape and the encoder's input all use this count, so they
// change together.
constexpr std::size_t eouMelBands = 128;

Repo eouRepo(StreamingChunkSize chunkSize) {
    switch (chunkSize.value()) {
    case StreamingChunkSize::Case::ms160:
        return Repo::parakeetEou160;
    case StreamingChunkSize::Case::ms320:
        return Repo::parakeetEou320;
    case StreamingChunkSize::Case::ms1280:
        return Repo::parakeetEou1280;
    }
    // Reached only by a value outside the three cases above; it then gets the 160 ms repository.
    return Repo::parakeetEou160;
}

// A new cache must have the shape and type of the one it replaces: the encoder gets it back next time.
bool fitsCache(const std::shared_ptr<MultiArray>& updated, const std::shared_ptr<MultiArray>& current) {
    return !updated || (updated->shape() == current->shape() && updated->dataType() == current->dataType());
}

} // namespace

// Loads nothing: until loadModels() or loadModelsFrom() has succeeded, decoding a window throws
// ASRError.notInitialized. The chunk size given here also decides which repository is downloaded
// and how large the pre-cache is.
StreamingEouAsrManager::StreamingEouAsrManager(platform::ModelConfiguration configuration,
                                               StreamingChunkSize chunkSize, std::int64_t eouDebounceMs,
                                               bool debugFeatures)
    : melProcessor_(16000, static_cast<int>(eouMelBands), 512, 160, 400, AudioMelSpectrogram::defaultPreemph,
                    1, std::ldexp(1.0f, -24), AudioMelSpectrogram::LogFloorMode::additive, false),
      chunkSize_(chunkSize), eouDebounceMs_(eouDebounceMs), configuration_(std::move(configuration)),
      debugFeatures_(debugFeatures) {
    logger_.info(fmt::format("Initialized with chunk size: {}ms, EOU debounce: {}ms", chunkSize_.durationMs(),
                             eouDebounceMs_));
}

fs::path StreamingEouAsrManager::defaultCacheDirectory() {
    return MLModelConfigurationUtils::defaultModelsDirectory() / "parakeet-eou-streaming";
}

std::string StreamingEouAsrManager::displayName() const {
    return fmt::format("Parakeet EOU 120M ({}ms)", chunkSize_.durationMs());
}

platform::ModelConfiguration StreamingEouAsrManager::configuration() const {
    std::lock_guard lock(mutex_);
    return configuration_;
}

bool StreamingEouAsrManager::eouDetected() const {
    std::lock_guard lock(mutex_);
    return debounce_.eouDetected();
}

std::int64_t StreamingEouAsrManager::eouDebounceMs() const {
    std::lock_guard lock(mutex_);
    return eouDebounceMs_;
}

// The value is read afresh for each window, so a change also applies to an end of utterance that
// is already pending.
void StreamingEouAsrManager::setEouDebounceMs(std::int64_t debounceMs) {
    std::lock_guard lock(mutex_);
    eouDebounceMs_ = debounceMs;
}

void StreamingEouAsrManager::loadModelsFrom(const fs::path& folder) {
    std::lock_guard lock(mutex_);
    loadModelsFromLocked(folder);
}

// Needs the mutex held. Afterwards the caches are zero and buffered audio is gone, while the token
// lists, the sample clock and the debounce keep their values until reset().
void StreamingEouAsrManager::loadModelsFromLocked(const fs::path& folder) {
    logger_.info("Loading CoreML models from " + folder.string() + "...");
    streamingEncoder_ =
        platform::Model::load(folder / std::string(ModelNames::ParakeetEOU::encoderFile), configuration_);
    decoder_ =
        platform::Model::load(folder / std::string(ModelNames::ParakeetEOU::decoderFile), configuration_);
    joint_ = platform::Model::load(folder / std::string(ModelNames::ParakeetEOU::jointFile), configuration_);
    tokenizer_ = std::make_shared<const Tokenizer>(folder / std::string(ModelNames::ParakeetEOU::vocab));

    std::shared_ptr<platform::Model> fused;
    // The variable is looked up on each load and must be exactly "1". A missing fused file is not
    // an error: the pointer stays null and the separate decoder and joint models are used.
    if (platform::Environment::get("SONQ_EOU_FUSED") == "1") {
        const fs::path fusedPath = folder / fusedStageFile;
        if (HubFiles::exists(fusedPath)) {
            fused = platform::Model::load(fusedPath, configuration_);
            logger_.info("SONQ_EOU_FUSED=1: using fused decoder+joint_decision (1 dispatch per RNNT step)");
        } else {
            logger_.warning(fmt::format("SONQ_EOU_FUSED=1 set but {} not found in {}; using reference "
                                        "decoder+joint path",
                                        fusedStageFile, folder.string()));
        }
    }
    rnntDecoder_ = std::make_unique<RnntDecoder>(decoder_, joint_, std::move(fused));
    // Part of loading, because a window cannot be decoded while any of the four caches is null.
    resetStatesLocked();
    audioBuffer_.clear();
    logger_.info("Models loaded successfully.");
}

void StreamingEouAsrManager::loadModels(const std::optional<fs::path>& baseFolder,
                                        const std::optional<platform::ModelConfiguration>& configuration,
                                        const DownloadProgressHandler& progressHandler) {
    // Stored before the hub call, since the load callback reads configuration_ and not this
    // argument. The inner scope releases the mutex in time for that callback to lock it again. The
    // new configuration stays in place even when the download fails.
    if (configuration) {
        std::lock_guard lock(mutex_);
        configuration_ = *configuration;
    }
    const fs::path base = baseFolder.value_or(defaultCacheDirectory());
    const Repo repo = eouRepo(chunkSize_);
    // The download runs without the lock; the load takes it.
    ModelHub::loadWithRecovery(repo, base, ModelNames::ParakeetEOU::requiredModels(), std::nullopt,
                               DownloadConfig::defaultConfig(), progressHandler,
                               [&] { loadModelsFrom(base / repo.folderName()); });
}

void StreamingEouAsrManager::loadModels() {
    loadModels(std::nullopt);
}

// Needs the mutex held. Only the pre-cache depends on the chunk size; the other shapes are fixed
// and must match what the encoder returns, because updatedCaches() compares every new cache with
// the one it replaces.
void StreamingEouAsrManager::resetStatesLocked() {
    const auto preCacheFrames = static_cast<std::int64_t>(chunkSize_.preCacheSize());
    const std::vector<std::int64_t> preCacheShape{1, static_cast<std::int64_t>(eouMelBands), preCacheFrames};
    auto preCache = EncoderCacheManager::createZeroArray(preCacheShape, MultiArrayDataType::float32);
    const auto initial = EncoderCacheManager::createInitialCaches({{17, 1, 70, 512}, {17, 1, 512, 8}, {1}});
    // Assigned only after all four arrays exist, so a failed allocation leaves the previous set
    // whole; resetLocked() relies on this.
    caches_ = {std::move(preCache), initial.channel, initial.time, initial.len};
}

// Only converts and buffers. Decoding waits for process(), processBufferedAudio() or finish().
void StreamingEouAsrManager::appendAudio(const platform::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
}

// The returned string is empty by design of the flow here: text reaches the caller through the
// callbacks, getPartialTranscript() or finish().
std::string StreamingEouAsrManager::process(const platform::AudioPCMBuffer& buffer) {
    std::lock_guard lock(mutex_);
    StreamingAsrUtils::appendAudio(buffer, audioConverter_, audioBuffer_);
    drainCompleteWindows();
    return {};
}

void StreamingEouAsrManager::processBufferedAudio() {
    std::lock_guard lock(mutex_);
    drainCompleteWindows();
}

// Needs the mutex held. Each step reads a whole chunk but advances by the shift alone, so the tail
// of one window is seen again in the next. With a chunk of 10 and a shift of 8, 25 buffered
// samples give windows at 0 and 8; 16 are then cut and 9 wait for more audio.
void StreamingEouAsrManager::drainCompleteWindows() {
    const auto chunk = static_cast<std::size_t>(chunkSize_.chunkSamples());
    const auto shift = static_cast<std::size_t>(chunkSize_.shiftSamples());
    // The consumed prefix is cut once, also when a window fails (which itself stays buffered).
    std::size_t consumed = 0;
    try {
        while (audioBuffer_.size() - consumed >= chunk) {
            processChunkAndDecode(std::span<const float>(audioBuffer_).subspan(consumed, chunk));
            consumed += shift;
        }
    } catch (...) {
        // The windows before the failing one are already in the transcript, so leaving their audio
        // in the buffer would decode them twice.
        audioBuffer_.erase(audioBuffer_.begin(),
                           audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
        throw;
    }
    audioBuffer_.erase(audioBuffer_.begin(), audioBuffer_.begin() + static_cast<std::ptrdiff_t>(consumed));
}

// Whole windows are drained first, so what is left for the last step is shorter than a chunk. Only
// the token and timestamp lists are cleared afterwards; the caches, sample clock, window count and
// debounce run on, so a new, unrelated stream needs reset().
std::string StreamingEouAsrManager::finish() {
    std::lock_guard lock(mutex_);
    drainCompleteWindows();
    StreamingAsrUtils::processRemainingAudio(
        audioBuffer_, static_cast<std::size_t>(chunkSize_.chunkSamples()),
        [this](std::span<const float> window) { processChunkAndDecode(window); });
    if (!tokenizer_) {
        return {};
    }
    // Must be built before the ids it is decoded from are cleared.
    std::string transcript = transcriptLocked();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    return transcript;
}

void StreamingEouAsrManager::reset() {
    std::lock_guard lock(mutex_);
    resetLocked();
}

// Needs the mutex held, which lets cleanup() reuse it under its own lock. Models, configuration,
// debounce length and callbacks are kept.
void StreamingEouAsrManager::resetLocked() {
    audioBuffer_.clear();
    accumulatedTokenIds_.clear();
    accumulatedTokenTimestampsMs_.clear();
    accumulatedRawTokenStrings_.clear();
    accumulatedEouTimestampsMs_.clear();
    debugFeatureBuffer_.clear();
    processedChunks_ = 0;
    totalSamplesProcessed_ = 0;
    debounce_.reset();
    try {
        resetStatesLocked();
    } catch (const std::exception&) {
        // The old caches stay; the next window decodes on them.
    }
    if (rnntDecoder_) {
        rnntDecoder_->resetState();
    }
}

void StreamingEouAsrManager::cleanup() {
    std::lock_guard lock(mutex_);
    resetLocked();
    streamingEncoder_.reset();
    decoder_.reset();
    joint_.reset();
    rnntDecoder_.reset();
    tokenizer_.reset();
    // Has to follow resetLocked(), which has just built new zero caches. From here a window throws
    // ASRError.notInitialized until models are loaded again.
    caches_ = {};
    logger_.info("StreamingEouAsrManager resources cleaned up");
}

// Appends zeros to the buffer without decoding them; the next drain picks them up. Fractions of a
// sample are dropped: 0.5 s adds 8000 zeros, and 0.0001 s, or 1.6 samples, adds 1.
void StreamingEouAsrManager::injectSilence(double seconds) {
    // NaN and infinity are refused because converting them to an integer size is undefined.
    if (!std::isfinite(seconds) || seconds < 0) {
        throw std::invalid_argument("Silence needs a finite duration of at least zero seconds");
    }
    const double samples = seconds * static_cast<double>(eouManagerSampleRate);
    std::lock_guard lock(mutex_);
    // Compared as doubles against the room left in the vector, before the cast, so that a huge
    // duration cannot overflow the size.
    if (samples >= static_cast<double>(audioBuffer_.max_size() - audioBuffer_.size())) {
        throw std::invalid_argument("Silence too long to buffer");
    }
    audioBuffer_.resize(audioBuffer_.size() + static_cast<std::size_t>(samples), 0.0f);
}

void StreamingEouAsrManager::saveDebugFeatures(const fs::path& file) const {
    std::lock_guard lock(mutex_);
    // The ordered type keeps "mel_features" ahead of "count". The count is of single float values,
    // not frames, and is 0 unless debug features were switched on in the constructor.
    nlohmann::ordered_json dump{{"mel_features", debugFeatureBuffer_}, {"count", debugFeatureBuffer_.size()}};
    platform::writeFileAtomically(file, dump.dump(2));
    logger_.info(fmt::format("Dumped {} features to {}", debugFeatureBuffer_.size(), file.string()));
}

// The callback runs while the mutex is held, so it gets the transcript as its argument and should
// not call this object's locking methods. It fires once per confirmed end of utterance, with all
// text since the last finish() or reset().
void StreamingEouAsrManager::setEouCallback(TranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    eouCallback_ = std::move(callback);
}

// Called under the same lock, after each window that yields tokens, with the whole transcript so
// far and not just the new part.
void StreamingEouAsrManager::setPartialCallback(TranscriptCallback callback) {
    std::lock_guard lock(mutex_);
    partialCallback_ = std::move(callback);
}

void StreamingEouAsrManager::setPartialTranscriptCallback(PartialTranscriptCallback callback) {
    setPartialCallback(std::move(callback));
}

std::string StreamingEouAsrManager::getPartialTranscript() const {
    std::lock_guard lock(mutex_);
    return transcriptLocked();
}

std::vector<std::int64_t> StreamingEouAsrManager::getTokenTimestampsMs() const {
    std::lock_guard lock(mutex_);
    return accumulatedTokenTimestampsMs_;
}

std::vector<std::string> StreamingEouAsrManager::getRawTokenStrings() const {
    std::lock_guard lock(mutex_);
    return accumulatedRawTokenStrings_;
}

std::vector<std::int64_t> StreamingEouAsrManager::getEouTimestampsMs() const {
    std::lock_guard lock(mutex_);
    return accumulatedEouTimestampsMs_;
}

std::int64_t StreamingEouAsrManager::processedChunks() const {
    std::lock_guard lock(mutex_);
    return processedChunks_;
}

bool StreamingEouAsrManager::usesFusedStage() const {
    std::lock_guard lock(mutex_);
    return rnntDecoder_ && rnntDecoder_->usesFusedStage();
}

// Needs the mutex held. All accumulated ids are decoded again on each call, so the cost grows with
// the length of the transcript.
std::string StreamingEouAsrManager::transcriptLocked() const {
    return tokenizer_ ? tokenizer_->decode(accumulatedTokenIds_) : std::string();
}

// Needs the mutex held and a window of one chunk. The work runs in two halves: first everything
// that can reject the window, then the updates to caches, tokens, clock and debounce. A failure in
// the first half leaves those members as they were, which lets drainCompleteWindows() keep the
// window buffered.
void StreamingEouAsrManager::processChunkAndDecode(std::span<const float> window) {
    if (!streamingEncoder_ || !caches_.preCache || !caches_.channel || !caches_.time || !caches_.channelLen ||
        !rnntDecoder_) {
        throw ASRError::notInitialized();
    }
    // Every window starts its pre-emphasis afresh; its context is the overlap and the caches.
    const auto flat = melProcessor_.computeFlat(window, 0.0f);
    const auto frames = static_cast<std::size_t>(flat.numFrames);
    auto mel = MultiArray::make({1, eouMelBands, frames}, MultiArrayDataType::float32);
    // The copy relies on flat.mel holding 128 rows of numFrames values in the array's own order;
    // 17 frames, for instance, make 2176 floats.
    std::memcpy(mel->data<float>(), flat.mel.data(), eouMelBands * frames * sizeof(float));
    auto melLength = MultiArray::make({1}, MultiArrayDataType::int32);
    melLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(flat.melLength);

    const DictionaryFeatureProvider inputs(
        std::map<std::string, std::shared_ptr<MultiArray>>{{"audio_signal", mel},
                                                           {"audio_length", melLength},
                                                           {"pre_cache", caches_.preCache},
                                                           {"cache_last_channel", caches_.channel},
                                                           {"cache_last_time", caches_.time},
                                                           {"cache_last_channel_len", caches_.channelLen}});
    const DictionaryFeatureProvider outputs = streamingEncoder_->prediction(inputs);
    // Checked before decoding, so that an unusable cache stops the window before the decoder runs.
    const EncoderCaches updated = updatedCaches(outputs);
    const auto encoded = outputs.multiArray("encoded_output");
    if (!encoded) {
        throw ASRError::processingFailed("Missing encoder output");
    }
    // The frame count passed here is the one recordTokens() uses to place tokens in time, so the
    // two must stay equal.
    const RnntDecoder::DecodeResult decoded =
        rnntDecoder_->decodeWithEOU(*encoded, 0, 0, static_cast<int>(chunkSize_.validOutputLen()));

    // Decoded: from here on nothing fails, and the window's state is committed.
    caches_ = updated;
    if (debugFeatures_) {
        debugFeatureBuffer_.insert(debugFeatureBuffer_.end(), flat.mel.begin(), flat.mel.end());
    }
    // Must come before the window count is raised, since token times are computed from the number
    // of windows already finished.
    recordTokens(decoded);
    // The clock moves by the shift, not by the window length, because overlapping samples would
    // otherwise count twice. With a shift of 2560, three windows give 7680 samples, or 480 ms.
    totalSamplesProcessed_ += chunkSize_.shiftSamples();
    const std::int64_t total = totalSamplesProcessed_;
    // Tokens outweigh the end token: a window that has both cancels a pending end of utterance
    // instead of starting one.
    if (auto confirmedMs =
            debounce_.update(!decoded.tokenIds.empty(), decoded.eouDetected, total, eouDebounceMs_)) {
        logger_.info(fmt::format("EOU confirmed at chunk {} ({}ms)", processedChunks_, *confirmedMs));
        // Recorded whether or not a callback is set, so getEouTimestampsMs() can be polled
        // instead.
        accumulatedEouTimestampsMs_.push_back(*confirmedMs);
        if (eouCallback_ && tokenizer_) {
            eouCallback_(transcriptLocked());
        }
    }
    ++processedChunks_;
}

// Picks the caches for the next window without storing them. An output the encoder left out keeps
// the current cache; one of another shape or type throws, as the encoder could not take it back as
// input.
StreamingEouAsrManager::EncoderCaches
StreamingEouAsrManager::updatedCaches(const platform::FeatureProvider& outputs) const {
    const auto found = EncoderCacheManager::extractCachesFromOutput(
        outputs, "new_cache_last_channel", "new_cache_last_time", "new_cache_last_channel_len");
    const EncoderCaches fresh{outputs.multiArray("new_pre_cache"), found.channel, found.time, found.len};
    if (!fitsCache(fresh.preCache, caches_.preCache) || !fitsCache(fresh.channel, caches_.channel) ||
        !fitsCache(fresh.time, caches_.time) || !fitsCache(fresh.channelLen, caches_.channelLen)) {
        throw ASRError::processingFailed("The streaming encoder returned a cache of another shape or type");
    }
    return {fresh.preCache ? fresh.preCache : caches_.preCache,
            fresh.channel ? fresh.channel : caches_.channel, fresh.time ? fresh.time : caches_.time,
            fresh.channelLen ? fresh.channelLen : caches_.channelLen};
}

void StreamingEouAsrManager::recordTokens(const RnntDecoder::DecodeResult& decoded) {
    // Returning here is also what keeps the partial callback silent for windows without tokens.
    if (decoded.tokenIds.empty()) {
        return;
    }
    accumulatedTokenIds_.insert(accumulatedTokenIds_.end(), decoded.tokenIds.begin(), decoded.tokenIds.end());
    if (tokenizer_) {
        for (int id : decoded.tokenIds) {
            // An id without a piece is written as, say, "<id:7>", so the strings stay in step with
            // the ids.
            accumulatedRawTokenStrings_.push_back(tokenizer_->piece(id).value_or(fmt::format("<id:{}>", id)));
        }
    }
    // One encoder frame stands for shiftSamples / validOutputLen samples: 40 ms or 80 ms.
    const std::int64_t validFrames = chunkSize_.validOutputLen();
    // A shift of 2560 samples over 2 valid frames gives 2560 * 1000 / (2 * 16000), which is 80 ms
    // per frame.
    const auto frameMs =
        static_cast<std::int64_t>(std::lround(static_cast<double>(chunkSize_.shiftSamples()) * 1000.0 /
                                              static_cast<double>(validFrames * eouManagerSampleRate)));
    for (int frame : decoded.tokenFrames) {
        // Frames are numbered within their window, so the frames of all earlier windows are added
        // first. After 3 windows of 2 frames at 80 ms, frame 1 lies at (3 * 2 + 1) * 80, or 560
        // ms.
        accumulatedTokenTimestampsMs_.push_back((processedChunks_ * validFrames + frame) * frameMs);
    }
    if (partialCallback_ && tokenizer_) {
        partialCallback_(transcriptLocked());
    }
}

} // namespace sonqua
