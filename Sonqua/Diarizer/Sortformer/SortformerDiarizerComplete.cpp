/*
 * Feeds a whole recording, or one speaker's enrolment speech, through the same streaming state
 * that live audio uses. Both kinds of public entry point convert the audio to the configured rate
 * first, then take the lock and hand over to a method ending in Locked, which relies on that lock.
 * A recording is cut up by its own feature loader and replaces the timeline's contents in one go
 * at the end. Enrolment instead goes through the live audio buffer and chunk loop, then tallies
 * the resulting segments to pick a slot. What enrolment leaves in the state is what a later
 * recording can start from.
 */
#include <cstdio>
#include <map>
#include <set>

#include <fmt/format.h>

#include "Platform/Concurrency/CancellationError.h"
#include "Sonqua/Audio/AudioConverter.h"
#include "Sonqua/Diarizer/Sortformer/SortformerDiarizer.h"
#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/Sortformer/SortformerFeatureLoader.h"

// The streaming diarizer's whole-recording mode and speaker enrolment.
namespace sonqua {

namespace {

// "named 'Ada'" or "(no name)".
std::string enrolledSpeakerPhrase(const std::optional<std::string>& name) {
    return name ? fmt::format("named '{}'", *name) : std::string("(no name)");
}

// Encoder frames of a context given in mel frames: the left rounded to nearest, the right up.
int nearestEncoderFrames(std::int64_t melFrames, int subsampling) {
    // Adding half the divisor before the integer division rounds to nearest, halves upward: with a
    // subsampling of 8, 3 mel frames give 7 / 8 = 0 and 4 give 8 / 8 = 1.
    return static_cast<int>((melFrames + subsampling / 2) / subsampling);
}

// A partly filled encoder frame counts as a whole one: with a subsampling of 8, 8 mel frames give
// 15 / 8 = 1, 9 give 16 / 8 = 2, and 0 stays 0.
int encoderFramesUp(std::int64_t melFrames, int subsampling) {
    return static_cast<int>((melFrames + subsampling - 1) / subsampling);
}

} // namespace

std::shared_ptr<DiarizerTimeline>
SortformerDiarizer::processComplete(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                    const ProgressCallback& progressCallback) {
    // A default stop token can never be asked to stop, so this form always runs to the end or to
    // an error.
    return processComplete(samples, sourceSampleRate, keepingEnrolledSpeakers, finalizeOnCompletion,
                           progressCallback, std::stop_token());
}

std::shared_ptr<DiarizerTimeline>
SortformerDiarizer::processComplete(std::span<const float> samples, std::optional<double> sourceSampleRate,
                                    std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
                                    const ProgressCallback& progressCallback, std::stop_token stop) {
    // Converted before the lock is taken, so a long resampling does not block other threads and a
    // failing one leaves the diarizer's state as it was. The vector must outlive the call below,
    // which only gets a view of it.
    const std::optional<std::vector<float>> resampled = normalizeSamples(samples, sourceSampleRate);
    std::lock_guard guard(mutex_);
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
    // Reading and resampling need only the constant configuration, so they too run before the
    // lock.
    const std::vector<float> samples =
        AudioConverter(static_cast<double>(config_.sampleRate), false).resampleAudioFile(audioFile);
    std::lock_guard guard(mutex_);
    return processCompleteLocked(samples, keepingEnrolledSpeakers, finalizeOnCompletion, progressCallback,
                                 stop);
}

std::shared_ptr<DiarizerTimeline> SortformerDiarizer::processCompleteLocked(
    std::span<const float> samples, std::optional<bool> keepingEnrolledSpeakers, bool finalizeOnCompletion,
    const ProgressCallback& progressCallback, std::stop_token stop) {
    // Checked before anything is reset, so a call without models leaves the state and timeline
    // untouched.
    if (!models_) {
        throw SortformerError::notInitializedError();
    }
    // Right after a reset or an enrolment the state holds only the enrolled speakers' speech.
    const bool keep = keepingEnrolledSpeakers.value_or(realSamplesReceived_ == 0 && diarizerChunkIndex_ == 0);
    if (!keep) {
        state_ = SortformerStreamingState(config_);
    }
    // Must come after the choice above, which reads the chunk count that this call sets back to
    // zero.
    resetBuffersLocked(keep);

    SortformerFeatureLoader loader(config_, samples);
    const auto total = static_cast<std::int64_t>(samples.size());
    // At least one, since the frame count below divides by it.
    const auto speakers = static_cast<std::size_t>(std::max(config_.numSpeakers, 1));
    std::vector<float> confirmed;
    // Room for one value per frame and speaker: 10 chunks of 6 frames with 4 speakers make 240.
    // The lower bounds of zero keep a negative number from turning into a huge unsigned size.
    confirmed.reserve(static_cast<std::size_t>(std::max<std::int64_t>(loader.numChunks(), 0)) *
                      static_cast<std::size_t>(std::max(config_.chunkLen, 0)) * speakers);
    std::vector<float> tentative;
    std::int64_t chunksRun = 0;
    SortformerFeatureLoader::Chunk chunk;
    while (loader.next(chunk)) {
        // Stopping here discards the predictions gathered so far and leaves the timeline reset,
        // but the state keeps the chunks already run. Their nonzero count makes a later call
        // without an explicit choice start from a fresh state.
        if (stop.stop_requested()) {
            throw platform::CancellationError();
        }
        StreamingUpdateResult update =
            runChunkLocked(chunk.chunkFeatures, chunk.chunkLength,
                           nearestEncoderFrames(chunk.leftOffset, config_.subsamplingFactor),
                           encoderFramesUp(chunk.rightOffset, config_.subsamplingFactor));
        confirmed.insert(confirmed.end(), update.confirmed.begin(), update.confirmed.end());
        // Replaced rather than appended, because the next chunk predicts these frames again; only
        // the last chunk's tentative frames reach the timeline.
        tentative = std::move(update.tentative);
        ++diarizerChunkIndex_;
        ++chunksRun;
        if (progressCallback) {
            // Capped at the total because the last chunk may be only partly filled: with 48 core
            // frames and a stride of 160 a chunk spans 7680 samples, so 10000 samples report 7680
            // and then 10000. The callback runs under the lock, which is not recursive, so it must
            // not call back into a locking method of this diarizer.
            const std::int64_t processed = diarizerChunkIndex_ * config_.coreFrames() * config_.melStride;
            progressCallback(std::min(total, processed), total, chunksRun);
        }
    }
    const std::size_t values = confirmed.size() + tentative.size();
    // Tentative frames count as well: 240 confirmed and 28 tentative values for 4 speakers are 67
    // frames. Counted before both vectors are moved away below.
    numFramesProcessed_ = static_cast<std::int64_t>(values / speakers);
    if (config_.debugMode) {
        std::fputs(fmt::format("[DEBUG] Phase 2 complete: diarizerChunks={}, totalProbs={}, totalFrames={}\n",
                               diarizerChunkIndex_, values, numFramesProcessed_)
                       .c_str(),
                   stdout);
        std::fflush(stdout);
    }
    timeline_->rebuild(std::move(confirmed), std::move(tentative), keep, finalizeOnCompletion);
    return timeline_;
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollSpeaker(std::span<const float> audio,
                                                                   std::optional<double> sourceSampleRate,
                                                                   std::optional<std::string> name,
                                                                   bool overwritingAssignedSpeakerName) {
    // Tested before the models are, so empty audio returns null even on a diarizer without models.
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
    // Keeps the speakers, and comes before they are listed below. The streaming state is not reset
    // here, so speech from earlier enrolments stays in it.
    timeline_->reset(true);
    // Speakers that appear only during the enrolment audio are dropped again.
    std::set<std::int64_t> kept;
    for (const auto& [index, speaker] : timeline_->speakers()) {
        kept.insert(index);
    }
    // The enrolment audio is one complete stream of its own.
    resetMelStreamLocked();
    diarizerChunkIndex_ = 0;
    realSamplesReceived_ = static_cast<std::int64_t>(samples.size());
    audioBuffer_.insert(audioBuffer_.end(), samples.begin(), samples.end());
    // Without the padding, the end of the speech could stay in the buffer short of a complete
    // chunk and never reach the model.
    padAndEmitRemainingMelLocked();

    // The speech stays in the speaker cache and FIFO: that is what makes the model know the voice later.
    const auto restartStream = [this] {
        resetMelStreamLocked();
        diarizerChunkIndex_ = 0;
        numFramesProcessed_ = 0;
    };
    std::shared_ptr<DiarizerSpeaker> enrolled;
    try {
        std::vector<DiarizerTimelineUpdate> updates;
        // Runs until no complete chunk is left. Every update is kept, because the tally needs the
        // finalized segments of them all.
        while (std::optional<DiarizerTimelineUpdate> update = processLocked(std::stop_token())) {
            updates.push_back(*std::move(update));
        }
        enrolled = enrollFromTallyLocked(updates, kept, samples.size(), name, overwritingAssignedSpeakerName);
    } catch (...) {
        // The stream restarts on failure too, so that leftover enrolment audio does not become the
        // start of the next stream.
        restartStream();
        throw;
    }
    restartStream();
    return enrolled;
}

std::shared_ptr<DiarizerSpeaker> SortformerDiarizer::enrollFromTallyLocked(
    const std::vector<DiarizerTimelineUpdate>& updates, std::set<std::int64_t> kept, std::size_t sampleCount,
    const std::optional<std::string>& name, bool overwritingAssignedSpeakerName) {
    const std::string phrase = enrolledSpeakerPhrase(name);
    const auto keepOnlyKept = [&] {
        // Captures the set by reference, so a slot added to it later in this method is kept as
        // well.
        timeline_->resetKeepingSpeakersWhere(
            [&kept](const DiarizerSpeaker& speaker) { return kept.contains(speaker.index()); });
    };
    // The minimum in the message is one chunk plus its right context: with frames of 0.08 s, 6 + 7
    // frames come to 1.04 seconds.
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
    std::map<std::int64_t, std::int64_t> tally;
    for (const DiarizerTimelineUpdate& update : updates) {
        for (const DiarizerSegment& segment : update.finalizedSegments) {
            tally[segment.speakerIndex] += segment.endFrame - segment.startFrame;
        }
    }
    // Only the last update's tentative segments count, since earlier ones were superseded by later
    // updates and would be counted twice. The check for no updates above makes back() valid.
    for (const DiarizerSegment& segment : updates.back().tentativeSegments) {
        tally[segment.speakerIndex] += segment.endFrame - segment.startFrame;
    }
    // Ascending slots and a strict comparison: a tie goes to the lower slot.
    std::optional<std::int64_t> best;
    for (const auto& [index, frames] : tally) {
        if (!best || frames > tally[*best]) {
            best = index;
        }
    }
    // No slot is found when there were no segments at all; the second test covers segments of zero
    // length.
    if (!best || tally[*best] <= 0) {
        logger_.warning(fmt::format("Failed to enroll speaker {} because no speech detected", phrase));
        keepOnlyKept();
        return nullptr;
    }
    const std::int64_t slot = *best;
    const DiarizerTimeline::Speakers speakers = timeline_->speakers();
    const auto existing = speakers.find(slot);
    // A speaker without a name does not block the slot, so one that first appeared during this
    // audio can take the new name without a warning.
    if (existing != speakers.end() && existing->second->name()) {
        const std::string oldName = *existing->second->name();
        if (!overwritingAssignedSpeakerName) {
            logger_.warning(
                fmt::format("Failed to enroll speaker {}: diarizer matched existing speaker '{}' at index "
                            "{} and overwritingAssignedSpeakerName=false",
                            phrase, oldName, slot));
            keepOnlyKept();
            return nullptr;
        }
        logger_.warning(
            fmt::format("Newly-enrolled speaker {} will overwrite the old one named {} at index {}", phrase,
                        oldName, slot));
    }
    std::shared_ptr<DiarizerSpeaker> enrolled = timeline_->upsertSpeaker(name, slot);
    if (enrolled) {
        // Has to precede the cleanup below, which would otherwise drop the newly enrolled speaker
        // if its slot was empty before.
        kept.insert(slot);
    }
    keepOnlyKept();
    if (enrolled) {
        logger_.info(fmt::format("Enrolled speaker {} with {} samples ({:.1f}s), spkcache={}, fifo={}",
                                 phrase, sampleCount, static_cast<double>(sampleCount) / config_.sampleRate,
                                 state_.spkcacheLength, state_.fifoLength));
    }
    return enrolled;
}

} // namespace sonqua
