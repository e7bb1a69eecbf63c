/*
 * Diarizes audio with the streaming Sortformer model, either piece by piece or as a complete
 * recording. Live audio goes into the mel stream, which yields chunks; each chunk runs through the
 * model together with the speaker cache and FIFO in state_, and the state updater splits the
 * outcome into confirmed and tentative predictions for the timeline. A complete recording takes
 * the same model step but gets its chunks from its own feature loader. Enrolment feeds a voice
 * sample through the live path and keeps the resulting state. Methods ending in Locked expect the
 * caller to hold mutex_, which is not taken again inside them.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerDiarizer.h"

#include <cstdio>
#include <map>
#include <set>

#include <fmt/format.h>

#include "Platform/Foundation/CancellationError.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/Sortformer/SortformerFeatureLoader.h"

namespace sonqua {
namespace {

// "named 'Ada'" or "(no name)".
std::string enrolledSpeakerPhrase(const std::optional<std::string>& name) {
    return name ? fmt::format("named '{}'", *name) : std::string("(no name)");
}

// Encoder frames of a context given in mel frames: the left rounded to nearest, the right up.
int nearestEncoderFrames(std::int64_t melFrames, int subsampling) {
    // Adding half the divisor before dividing rounds to nearest, with halves going up. With a
    // subsampling of 8, 11 mel frames give 15 / 8 = 1 and 12 give 16 / 8 = 2.
    return static_cast<int>((melFrames + subsampling / 2) / subsampling);
}

int encoderFramesUp(std::int64_t melFrames, int subsampling) {
    // A started encoder frame counts in full: with a subsampling of 8, 8 mel frames give 15 / 8 =
    // 1 and 9 give 16 / 8 = 2.
    return static_cast<int>((melFrames + subsampling - 1) / subsampling);
}

} // namespace

// The initializers read the parameter config and not the member, so they do not depend on the
// order in which the members are declared.
SortformerDiarizer::SortformerDiarizer(SortformerConfig config,
                                       std::optional<DiarizerTimelineConfig> timelineConfig)
    : timeline_(std::make_shared<DiarizerTimeline>(timelineConfig.value_or(
          DiarizerTimelineConfig::defaultConfig(config.numSpeakers, config.frameDurationSeconds())))),
      state_(config), config_(config), logger_("SortformerDiarizerPipeline"), stateUpdater_(config),
      melStream_(config) {}

void SortformerDiarizer::initialize(const std::filesystem::path& mainModelPath,
                                    std::optional<platform::ComputeUnits> computeUnits) {
    logger_.info("Initializing Sortformer diarizer (combined pipeline mode)");
    // Loading and checking run without the lock, so other calls are not held up meanwhile, and a
    // load that throws leaves the current models and session untouched.
    SortformerModels models = SortformerModels::load(config_, mainModelPath, computeUnits);
    validateConfigMatch(models);
    // Read now because models is moved from below.
    const double seconds = models.compilationDuration();
    {
        std::lock_guard guard(mutex_);
        installLocked(std::move(models));
    }
    logger_.info(fmt::format("Sortformer initialized in {:.2f}s", seconds));
}

void SortformerDiarizer::initialize(SortformerModels models) {
    validateConfigMatch(models);
    {
        std::lock_guard guard(mutex_);
        installLocked(std::move(models));
    }
    logger_.info("Sortformer initialized with pre-loaded models");
}

// New models start a new session: the streaming state, the buffered audio, the counters and the
// timeline with its speakers are all cleared. The caller holds mutex_.
void SortformerDiarizer::installLocked(SortformerModels models) {
    models_ = std::move(models);
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
}

void SortformerDiarizer::validateConfigMatch(const SortformerModels& models) const {
    const std::optional<SortformerModels::EmbeddedConfig> embedded = models.embeddedConfig();
    const SortformerModels::EmbeddedConfig own{config_.chunkLen, config_.chunkLeftContext,
                                               config_.chunkRightContext, config_.fifoLen,
                                               config_.spkcacheLen};
    // Models that carry no embedded configuration cannot be compared and are accepted silently. A
    // mismatch is logged as an error but does not stop the installation.
    if (!embedded || *embedded == own) {
        return;
    }
    const auto geometry = [](const SortformerModels::EmbeddedConfig& c) {
        return fmt::format("chunkLen={}, leftCtx={}, rightCtx={}, fifoLen={}, spkcacheLen={}", c.chunkLen,
                           c.chunkLeftContext, c.chunkRightContext, c.fifoLen, c.spkcacheLen);
    };
    logger_.error(
        fmt::format("Sortformer config mismatch \u2014 diarizer config does not match the loaded model. "
                    "This produces incorrect and much slower diarization. diarizer({}) vs model({}). "
                    "Construct SortformerDiarizer with the SortformerConfig matching the model variant.",
                    geometry(own), geometry(*embedded)));
}

bool SortformerDiarizer::isAvailable() const {
    std::lock_guard guard(mutex_);
    return models_.has_value();
}

std::int64_t SortformerDiarizer::numFramesProcessed() const {
    std::lock_guard guard(mutex_);
    return numFramesProcessed_;
}

std::optional<double> SortformerDiarizer::modelFrameHz() const {
    // The inverse of the frame duration: 0.08 s per frame gives about 12.5 frames per second.
    return 1.0 / static_cast<double>(config_.frameDurationSeconds());
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::timeline() const {
    std::lock_guard guard(mutex_);
    // The caller shares the live timeline object, which later processing and resets go on
    // changing. The lock covers fetching the pointer, not its later use.
    return timeline_;
}

SortformerStreamingState SortformerDiarizer::state() const {
    std::lock_guard guard(mutex_);
    // Unlike the timeline, the state is returned as a copy, so later chunks do not alter what the
    // caller holds.
    return state_;
}

// nullopt means that the caller's samples can be used as they are, which saves a copy. An empty
// vector is a real result: empty input at another rate. Callers keep the returned vector alive
// while they use a span over it.
std::optional<std::vector<float>>
SortformerDiarizer::normalizeSamples(std::span<const float> samples,
                                     std::optional<double> sourceSampleRate) const {
    if (!sourceSampleRate || *sourceSampleRate == static_cast<double>(config_.sampleRate)) {
        return std::nullopt;
    }
    if (samples.empty()) {
        return std::vector<float>();
    }
    return AudioConverter(static_cast<double>(config_.sampleRate), false)
        .resample(samples, *sourceSampleRate);
}

void SortformerDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    // Resampling reads nothing but the configuration and the input, so it is done before the lock
    // is taken.
    const std::optional<std::vector<float>> resampled = normalizeSamples(samples, sourceSampleRate);
    std::lock_guard guard(mutex_);
    addAudioLocked(resampled ? std::span<const float>(*resampled) : samples);
}

void SortformerDiarizer::addAudioLocked(std::span<const float> samples) {
    // A finished stream takes no more audio. The warning appears once per stream rather than once
    // per call, and restartMelStreamLocked arms it again.
    if (melStream_.isFinished()) {
        if (!warnedDroppedAudio_) {
            logger_.warning(
                "Audio added after finalizeSession is ignored; call reset() to start a new session");
            warnedDroppedAudio_ = true;
        }
        return;
    }
    melStream_.append(samples);
}

void SortformerDiarizer::restartMelStreamLocked() {
    melStream_.reset();
    warnedDroppedAudio_ = false;
}

// Resets everything about a session except state_. Callers that also want the model to forget the
// voices replace or clean state_ themselves; processCompleteLocked leaves it alone when enrolled
// speakers are kept.
void SortformerDiarizer::resetBuffersLocked(bool keepingSpeakers) {
    restartMelStreamLocked();
    diarizerChunkIndex_ = 0;
    numFramesProcessed_ = 0;
    finalized_ = false;
    timeline_->reset(keepingSpeakers);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process() {
    return process(std::stop_token());
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::stop_token stop) {
    std::lock_guard guard(mutex_);
    return processLocked(stop);
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate) {
    return process(samples, sourceSampleRate, std::stop_token());
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::process(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  std::stop_token stop) {
    const std::optional<std::vector<float>> resampled = normalizeSamples(samples, sourceSampleRate);
    std::lock_guard guard(mutex_);
    // Appending and processing happen under one lock, so no other call can slip in audio or a
    // reset between them.
    addAudioLocked(resampled ? std::span<const float>(*resampled) : samples);
    return processLocked(stop);
}

// One model step, shared by live and complete processing. It reads the cache and FIFO from state_,
// and streamingUpdate then works on that same state, so chunks have to be run in order and each
// exactly once. modelOutput_ is a reused buffer that the next call fills again. Contexts are
// counted in encoder frames.
StreamingUpdateResult SortformerDiarizer::runChunkLocked(std::span<const float> chunk, std::int64_t melLength,
                                                         int leftContext, int rightContext) {
    models_->runMainModel(chunk, melLength, state_.spkcache, static_cast<std::int64_t>(state_.spkcacheLength),
                          state_.fifo, static_cast<std::int64_t>(state_.fifoLength), config_, modelOutput_);
    // A reported length beyond the embeddings keeps all of them.
    const auto dims = static_cast<std::size_t>(config_.preEncoderDims);
    // With 4 dimensions, a reported length of 6 asks for 24 values; if 20 are present, 20 are
    // kept, because first() must not go past the end of the vector.
    const std::size_t kept = std::min(static_cast<std::size_t>(modelOutput_.chunkLength) * dims,
                                      modelOutput_.chunkEmbeddings.size());
    return stateUpdater_.streamingUpdate(state_,
                                         std::span<const float>(modelOutput_.chunkEmbeddings).first(kept),
                                         modelOutput_.predictions, leftContext, rightContext);
}

// Runs every chunk the mel stream can deliver now and joins them into one result. It returns
// nullopt when nothing was confirmed, usually because too little audio has arrived. Without models
// it throws before taking a chunk from the stream.
std::optional<DiarizerChunkResult> SortformerDiarizer::makeStreamingChunkLocked(std::stop_token stop) {
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    DiarizerChunkResult result;
    std::int64_t melLength = 0;
    while (melStream_.nextChunk(chunkFeatures_, melLength)) {
        if (stop.stop_requested()) {
            throw platform::CancellationError();
        }
        // The first chunk of a stream has no audio before it, hence no left context. This is why
        // each restart of the stream must also set the chunk index back to 0.
        const int left = diarizerChunkIndex_ == 0 ? 0 : config_.chunkLeftContext;
        StreamingUpdateResult update =
            runChunkLocked(chunkFeatures_, melLength, left, config_.chunkRightContext);
        // Confirmed frames add up over the chunks, while the tentative ones are replaced each
        // time.
        result.finalizedPredictions.insert(result.finalizedPredictions.end(), update.confirmed.begin(),
                                           update.confirmed.end());
        result.finalizedFrameCount += static_cast<std::int64_t>(update.confirmedFrameCount());
        // Only the last chunk's look-ahead stands.
        result.tentativePredictions = std::move(update.tentative);
        ++diarizerChunkIndex_;
    }
    if (result.finalizedPredictions.empty()) {
        return std::nullopt;
    }
    // The counter still holds the frames before this batch. The callers add finalizedFrameCount
    // only after this returns; adding it earlier would shift the start of the batch.
    result.startFrame = numFramesProcessed_;
    // The values are stored frame by frame, so 28 values for 4 speakers are 7 frames. The lower
    // bound of 1 prevents a division by zero.
    result.tentativeFrameCount =
        static_cast<std::int64_t>(result.tentativePredictions.size()) / std::max(config_.numSpeakers, 1);
    return result;
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::processLocked(std::stop_token stop) {
    std::optional<DiarizerChunkResult> chunk = makeStreamingChunkLocked(stop);
    if (!chunk) {
        return std::nullopt;
    }
    // The counter moves on by the confirmed frames only, since the tentative ones will be
    // predicted again by a later chunk.
    numFramesProcessed_ += chunk->finalizedFrameCount;
    return timeline_->addChunk(*std::move(chunk));
}

std::optional<DiarizerTimelineUpdate> SortformerDiarizer::finalizeSession() {
    std::lock_guard guard(mutex_);
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    // A second call does nothing until a reset, new models or a complete run clears the flag, so
    // the look-ahead is not added twice.
    if (finalized_) {
        return std::nullopt;
    }
    // Ending the stream has to come before the loop, so that the remaining audio, too short for a
    // normal chunk, can still be delivered.
    melStream_.finish();
    std::vector<float> collected;
    std::vector<float> tentative;
    bool yielded = false;
    // The empty stop token means that closing a session cannot be cancelled halfway.
    while (std::optional<DiarizerChunkResult> chunk = makeStreamingChunkLocked(std::stop_token())) {
        yielded = true;
        collected.insert(collected.end(), chunk->finalizedPredictions.begin(),
                         chunk->finalizedPredictions.end());
        numFramesProcessed_ += chunk->finalizedFrameCount;
        tentative = std::move(chunk->tentativePredictions);
    }
    // If no new chunk came out, the look-ahead of the last process call is still waiting in the
    // timeline and is taken from there. If chunks did come out, theirs has replaced it.
    if (!yielded) {
        tentative = timeline_->tentativePredictions();
    }
    // At the end of the stream the look-ahead is final.
    collected.insert(collected.end(), tentative.begin(), tentative.end());
    numFramesProcessed_ += static_cast<std::int64_t>(tentative.size()) / std::max(config_.numSpeakers, 1);
    std::optional<DiarizerTimelineUpdate> update;
    if (!collected.empty()) {
        // Everything is passed as confirmed, with an empty tentative part. 5 collected and 2
        // look-ahead frames thus arrive as 7 confirmed ones.
        update = timeline_->addPredictions(std::move(collected), {});
    }
    // Closed only after the last predictions are in.
    timeline_->finalize();
    finalized_ = true;
    return update;
}

void SortformerDiarizer::reset() {
    std::lock_guard guard(mutex_);
    // The fresh state makes the model forget enrolled voices, and the false below drops the
    // speakers from the timeline too. The models stay loaded, so processing can start again at
    // once.
    state_ = SortformerStreamingState(config_);
    resetBuffersLocked(false);
    logger_.debug("Sortformer state reset");
}

void SortformerDiarizer::cleanup() {
    std::lock_guard guard(mutex_);
    // From here on, processing, finalizing and enrolling throw notInitialized until models are
    // installed again.
    models_.reset();
    state_.cleanup();
    resetBuffersLocked(false);
    logger_.info("Sortformer resources cleaned up");
}

std::shared_ptr<DiarizerTimeline>
SortformerDiarizer::processComplete(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                    const ProgressCallback& progressCallback) {
    return processComplete(samples, sourceSampleRate, keepingEnrolledSpeakers, finalizeOnCompletion,
                           progressCallback, std::stop_token());
}

std::shared_ptr<DiarizerTimeline>
SortformerDiarizer::processComplete(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                    const ProgressCallback& progressCallback, std::stop_token stop) {
    const std::optional<std::vector<float>> resampled = normalizeSamples(samples, sourceSampleRate);
    std::lock_guard guard(mutex_);
    // The span points into resampled when there is one, which therefore lives until the run is
    // over.
    return processCompleteLocked(resampled ? std::span<const float>(*resampled) : samples,
                                 keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback, stop);
}

std::shared_ptr<DiarizerTimeline>
SortformerDiarizer::processComplete(const std::filesystem::path& audioFile,
                                    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                    const ProgressCallback& progressCallback) {
    return processComplete(audioFile, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback,
                           std::stop_token());
}

std::shared_ptr<DiarizerTimeline>
SortformerDiarizer::processComplete(const std::filesystem::path& audioFile,
                                    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                    const ProgressCallback& progressCallback, std::stop_token stop) {
    const std::vector<float> samples =
        AudioConverter(static_cast<double>(config_.sampleRate), false).resampleAudioFile(audioFile);
    // The file is decoded before the lock is taken, so a long file blocks other calls only while
    // it is being processed.
    std::lock_guard guard(mutex_);
    return processCompleteLocked(samples, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback,
                                 stop);
}

// Starts a new session and runs the whole recording in one go, so audio still waiting in the live
// stream is discarded. The caller holds mutex_, and it stays held while progressCallback runs: the
// callback must not call methods of this object that lock, because std::mutex cannot be taken
// twice by one thread.
std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processCompleteLocked(
    std::span<const float> samples, std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
    const ProgressCallback& progressCallback, std::stop_token stop) {
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    // Right after a reset or an enrolment the state holds only the enrolled speakers' speech.
    const bool keep =
        keepingEnrolledSpeakers.value_or(melStream_.samplesReceived() == 0 && diarizerChunkIndex_ == 0);
    // The choice has to be made before resetBuffersLocked, which clears the stream and the chunk
    // index it is based on.
    if (!keep) {
        state_ = SortformerStreamingState(config_);
    }
    resetBuffersLocked(keep);

    // The chunks come from a loader of their own, so melStream_ stays empty during this run.
    SortformerFeatureLoader loader(config_, samples);
    const auto total = static_cast<std::int64_t>(samples.size());
    const auto speakers = static_cast<std::size_t>(std::max(config_.numSpeakers, 1));
    std::vector<float> confirmed;
    // Space for the expected confirmed values is reserved up front to avoid repeated growth: 10
    // chunks of 6 frames for 4 speakers are 240 floats. It is only an estimate, and the vector can
    // still grow.
    confirmed.reserve(static_cast<std::size_t>(std::max<std::int64_t>(loader.numChunks(), 0)) *
                      static_cast<std::size_t>(std::max(config_.chunkLen, 0)) * speakers);
    std::vector<float> tentative;
    std::int64_t chunksRun = 0;
    SortformerFeatureLoader::Chunk chunk;
    while (loader.next(chunk)) {
        if (stop.stop_requested()) {
            throw platform::CancellationError();
        }
        // The loader gives each chunk's context in mel frames, which may be shorter at the edges
        // of the recording, while the state updater counts in encoder frames.
        StreamingUpdateResult update =
            runChunkLocked(chunk.chunkFeatures, chunk.chunkLength,
                           nearestEncoderFrames(chunk.leftOffset, config_.subsamplingFactor),
                           encoderFramesUp(chunk.rightOffset, config_.subsamplingFactor));
        confirmed.insert(confirmed.end(), update.confirmed.begin(), update.confirmed.end());
        tentative = std::move(update.tentative);
        ++diarizerChunkIndex_;
        ++chunksRun;
        if (progressCallback) {
            // The index was already raised, so the chunk just run is included. With 48 core frames
            // and a stride of 160, 3 chunks stand for 3 * 48 * 160 = 23040 samples. The minimum
            // keeps a partly filled last chunk from reporting more than the total.
            const std::int64_t processed = diarizerChunkIndex_ * config_.coreFrames() * config_.melStride;
            progressCallback(std::min(total, processed), total, chunksRun);
        }
    }
    const std::size_t values = confirmed.size() + tentative.size();
    // Counts confirmed and tentative frames alike, since no further chunk will replace the
    // tentative ones: 240 + 28 values for 4 speakers are 67 frames.
    numFramesProcessed_ = static_cast<std::int64_t>(values / speakers);
    if (config_.debugMode) {
        std::fputs(fmt::format("[DEBUG] Phase 2 complete: diarizerChunks={}, totalProbs={}, totalFrames={}\n",
                               diarizerChunkIndex_, values, numFramesProcessed_)
                       .c_str(),
                   stdout);
        std::fflush(stdout);
    }
    // The timeline gets all predictions at once instead of chunk by chunk. It is the same shared
    // object as before, so pointers handed out earlier show the new recording.
    timeline_->rebuild(std::move(confirmed), std::move(tentative), keep, finalizeOnCompletion);
    return timeline_;
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(std::span<const float> audio,
                                                                   std::optional<double> sourceSampleRate,
                                                                   std::optional<std::string> name,
                                                                   bool overwritingAssignedSpeakerName) {
    // Checked before the models, so empty audio gives nullptr even when nothing is loaded.
    if (audio.empty()) {
        logger_.warning(fmt::format("Failed to enroll speaker {} because no speech detected",
                                    enrolledSpeakerPhrase(name)));
        return nullptr;
    }
    const std::optional<std::vector<float>> resampled = normalizeSamples(audio, sourceSampleRate);
    std::lock_guard guard(mutex_);
    return enrollSpeakerLocked(resampled ? std::span<const float>(*resampled) : audio, name,
                               overwritingAssignedSpeakerName);
}

// Runs the voice sample as a short stream of its own, then hands the updates to
// enrollFromTallyLocked to find the slot that spoke most. state_ is deliberately not cleared at
// the start, so voices enrolled earlier stay known and several speakers can be enrolled one after
// another.
std::shared_ptr<DiarizerSpeaker>
SortformerDiarizer::enrollSpeakerLocked(std::span<const float> samples,
                                        const std::optional<std::string>& name,
                                        bool overwritingAssignedSpeakerName) {
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    if (timeline_->hasSegments()) {
        logger_.warning("Trying to enroll a speaker while timeline has segments; timeline will be reset");
    }
    // Segments go and speakers stay. The set below must be taken after this and before any audio
    // runs, since processing can add speakers to the timeline.
    timeline_->reset(true);
    // Speakers that appear only during the enrolment audio are dropped again.
    std::set<std::int64_t> kept;
    for (const auto& [index, speaker] : timeline_->speakers()) {
        kept.insert(index);
    }
    // The enrolment audio is one complete stream of its own.
    restartMelStreamLocked();
    diarizerChunkIndex_ = 0;
    melStream_.append(samples);
    // Marks the sample as complete, so that its last, shorter part is processed as well.
    melStream_.finish();

    // The speech stays in the speaker cache and FIFO: that is what makes the model know the voice later.
    const auto restartStream = [this] {
        // Clears the finished stream and the counters but not state_. Without this, addAudioLocked
        // would refuse the audio of the session that follows.
        restartMelStreamLocked();
        diarizerChunkIndex_ = 0;
        numFramesProcessed_ = 0;
    };
    std::shared_ptr<DiarizerSpeaker> enrolled;
    try {
        std::vector<DiarizerTimelineUpdate> updates;
        // processLocked returns nullopt once the stream has nothing more to give, which ends the
        // loop.
        while (std::optional<DiarizerTimelineUpdate> update = processLocked(std::stop_token())) {
            updates.push_back(*std::move(update));
        }
        enrolled = enrollFromTallyLocked(updates, kept, samples.size(), name, overwritingAssignedSpeakerName);
    } catch (...) {
        // Also done on failure, so an exception does not leave the diarizer with a finished
        // stream.
        restartStream();
        throw;
    }
    restartStream();
    return enrolled;
}

// Picks the slot with the most speech in the sample and gives it the name. kept is passed by value
// because the chosen slot is added to it. On each return path the timeline is cut back to the
// speakers in kept.
std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollFromTallyLocked(
    const std::vector<DiarizerTimelineUpdate>& updates, std::set<std::int64_t> kept, std::size_t sampleCount,
    const std::optional<std::string>& name, bool overwritingAssignedSpeakerName) {
    const std::string phrase = enrolledSpeakerPhrase(name);
    const auto keepOnlyKept = [&] {
        timeline_->resetKeepingSpeakersWhere(
            [&kept](const DiarizerSpeaker& speaker) { return kept.contains(speaker.index()); });
    };
    // No update means that the sample did not fill a single chunk. The message works out the
    // minimum: with 0.08 s per frame, a chunk of 6 and a right context of 7, it is 0.08 * 13 =
    // 1.04 seconds.
    if (updates.empty()) {
        logger_.warning(
            fmt::format("Failed to enroll speaker {}: not enough audio was provided. Please provide at "
                        "least {:.2f} seconds of speech.",
                        phrase,
                        config_.frameDurationSeconds() *
                            static_cast<float>(config_.chunkLen + config_.chunkRightContext)));
        keepOnlyKept();
        return nullptr;
    }
    // Frames of speech per slot, where a slot's segments add up: frames 0 to 10 and 15 to 40 count
    // as 10 + 25 = 35.
    std::map<std::int64_t, std::int64_t> tally;
    for (const DiarizerTimelineUpdate& update : updates) {
        for (const DiarizerSegment& segment : update.finalizedSegments) {
            tally[segment.speakerIndex] += segment.endFrame - segment.startFrame;
        }
    }
    // Only the last update's tentative segments count. Those of earlier updates were replaced by
    // later predictions and would be counted twice.
    for (const DiarizerSegment& segment : updates.back().tentativeSegments) {
        tally[segment.speakerIndex] += segment.endFrame - segment.startFrame;
    }
    // Ascending slots and a strict comparison: a tie goes to the lower slot.
    std::optional<std::int64_t> best;
    for (const auto& [index, frames] : tally) {
        // With 40 frames each in slots 1 and 3, slot 1 is seen first and 40 > 40 is false, so it
        // stays.
        if (!best || frames > tally[*best]) {
            best = index;
        }
    }
    // Covers both an empty tally and one whose segments have no length.
    if (!best || tally[*best] <= 0) {
        logger_.warning(fmt::format("Failed to enroll speaker {} because no speech detected", phrase));
        keepOnlyKept();
        return nullptr;
    }
    const std::int64_t slot = *best;
    const DiarizerTimeline::Speakers speakers = timeline_->speakers();
    const auto existing = speakers.find(slot);
    // Only a slot that already has a name is protected. An unnamed speaker in that slot is taken
    // over without a warning.
    if (existing != speakers.end() && existing->second->name()) {
        const std::string oldName = *existing->second->name();
        if (!overwritingAssignedSpeakerName) {
            logger_.warning(
                fmt::format("Failed to enroll speaker {}: diarizer matched existing speaker '{}' at index "
                            "{} and overwritingAssignedSpeakerName=false",
                            phrase, oldName, slot));
            // The refusal leaves the old speaker and name in the timeline, but state_ has already
            // taken in the new sample.
            keepOnlyKept();
            return nullptr;
        }
        logger_.warning(
            fmt::format("Newly-enrolled speaker {} will overwrite the old one named {} at index {}", phrase,
                        oldName, slot));
    }
    std::shared_ptr<DiarizerSpeaker> enrolled = timeline_->upsertSpeaker(name, slot);
    // The slot has to join kept before the clean-up below. If it was new, it is missing from the
    // set taken before the sample ran, and the speaker just enrolled would be removed again.
    if (enrolled) {
        kept.insert(slot);
    }
    keepOnlyKept();
    if (enrolled) {
        // The duration is the sample count over the configured rate: 48000 samples at 16000 Hz are
        // 3.0 s. The cache and FIFO lengths show how much of the state is now in use.
        logger_.info(fmt::format("Enrolled speaker {} with {} samples ({:.1f}s), spkcache={}, fifo={}",
                                 phrase, sampleCount, static_cast<double>(sampleCount) / config_.sampleRate,
                                 state_.spkcacheLength, state_.fifoLength));
    }
    return enrolled;
}

} // namespace sonqua
