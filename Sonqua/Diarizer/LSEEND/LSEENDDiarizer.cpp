/*
 * Streams audio through a model chunk by chunk and builds a speaker timeline from the predictions.
 * Audio enters session_, which cuts it into model inputs; flush runs the ready ones through model_
 * and hands the predictions to timeline_. A model must be bound first, because the session, the
 * rates and the speaker count come from its metadata. framesFedToModel_ drives the warm-up at the
 * start of a stream, so it is reset or restored along with the session, and finalized_ marks a
 * stream that has ended.
 */
#include "Sonqua/Diarizer/LSEEND/LSEENDDiarizer.h"

#include <algorithm>
#include <map>

#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"

namespace sonqua {

namespace {

// Lets a timeline exist before there is a model. Whichever configuration is used, bind later
// writes the model's speaker count and frame duration into it.
DiarizerTimelineConfig unboundTimelineConfig(std::optional<DiarizerTimelineConfig> config) {
    return config ? *config : DiarizerTimelineConfig::defaultConfig(1, 0.1f);
}

} // namespace

LSEENDDiarizer::LSEENDDiarizer(std::optional<DiarizerTimelineConfig> timelineConfig)
    : timelineConfig_(unboundTimelineConfig(timelineConfig)), logger_("LSEENDDiarizer") {
    // From here on timeline_ is never null, which is why reset can use it without a test even when
    // no model is bound.
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
}

LSEENDDiarizer::LSEENDDiarizer(std::shared_ptr<LSEENDModel> model,
                               std::optional<DiarizerTimelineConfig> timelineConfig)
    : LSEENDDiarizer(timelineConfig) {
    // The delegated constructor has finished by now, so the members are valid, and the destructor
    // runs if bind throws.
    bind(std::move(model));
}

std::unique_ptr<LSEENDDiarizer> LSEENDDiarizer::load(ModelNames::LSEEND::Variant variant,
                                                     ModelNames::LSEEND::StepSize stepSize,
                                                     std::optional<DiarizerTimelineConfig> timelineConfig) {
    // Fixed to the CPU and to no explicit cache directory; initialize lets the caller choose both
    // and follow the progress.
    auto model =
        LSEENDModel::loadFromHuggingFace(variant, stepSize, std::nullopt, platform::ComputeUnits::cpuOnly);
    return std::make_unique<LSEENDDiarizer>(std::move(model), timelineConfig);
}

void LSEENDDiarizer::initialize(ModelNames::LSEEND::Variant variant, ModelNames::LSEEND::StepSize stepSize,
                                const std::optional<std::filesystem::path>& cacheDirectory,
                                platform::ComputeUnits computeUnits,
                                const DownloadProgressHandler& progressHandler) {
    initialize(
        LSEENDModel::loadFromHuggingFace(variant, stepSize, cacheDirectory, computeUnits, progressHandler));
}

void LSEENDDiarizer::initialize(std::shared_ptr<LSEENDModel> model) {
    bind(std::move(model));
    // bind leaves the frame counter and the finalized flag as they were, so an object that has
    // already streamed needs them cleared here for the new model.
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
}

void LSEENDDiarizer::bind(std::shared_ptr<LSEENDModel> model) {
    if (!model) {
        throw LSEENDError::notInitializedError();
    }
    // This reference points into the model object, not the pointer, so it stays valid after
    // `model` is moved into model_.
    const LSEENDMetadata& metadata = model->metadata();
    // Built in a local first: if construction throws, the previous session and model stay bound as
    // a matching pair.
    auto session = std::make_unique<LSEENDFeatureProvider>(metadata);
    session_ = std::move(session);
    model_ = std::move(model);
    timelineConfig_.numSpeakers = metadata.maxSpeakers;
    timelineConfig_.frameDurationSeconds = metadata.frameDurationSeconds;
    // A new object instead of a reset, so whoever holds the earlier timeline keeps its contents.
    timeline_ = std::make_shared<DiarizerTimeline>(timelineConfig_);
    targetSampleRate_ = metadata.sampleRate;
    // Frames per second are the inverse of the frame duration: 0.1 s gives about 10.
    modelFrameHz_ = 1.0 / static_cast<double>(metadata.frameDurationSeconds);
    numSpeakers_ = metadata.maxSpeakers;
    isAvailable_ = true;
}

void LSEENDDiarizer::addAudio(std::span<const float> samples, std::optional<double> sourceSampleRate) {
    // Tested before the session, so empty input is accepted even with no model bound.
    if (samples.empty()) {
        return;
    }
    if (!session_) {
        throw LSEENDError::notInitializedError();
    }
    session_->enqueueAudio(samples, sourceSampleRate, true);
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process() {
    return flush(true, {});
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::process(std::span<const float> samples,
                                                              std::optional<double> sourceSampleRate) {
    addAudio(samples, sourceSampleRate);
    return process();
}

// Runs the ready chunks through the model and adds their predictions to the timeline as one
// update. Enrolment passes recordFrames as false for the new voice, which leaves both the warm-up
// setting and the frame counter alone.
std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::flush(bool recordFrames,
                                                            const ProgressCallback& progressCallback) {
    if (!session_ || !model_) {
        throw LSEENDError::notInitializedError();
    }
    const LSEENDMetadata& metadata = model_->metadata();
    // Widening the first factor makes the whole product 64-bit. A hop of 160, subsampling of 10
    // and 5 frames per chunk give 8,000 samples.
    const auto samplesPerChunk =
        static_cast<std::int64_t>(metadata.hopLength) * metadata.subsampling * metadata.chunkSize;
    // Read before the loop, since emitting chunks uses them up and the progress total needs the
    // starting count.
    const auto ready = static_cast<std::int64_t>(session_->readyChunks());
    const std::int64_t total = ready * samplesPerChunk;
    std::vector<float> predictions;
    predictions.reserve(static_cast<std::size_t>(ready * metadata.maxSpeakers * metadata.chunkSize));
    std::int64_t chunks = 0;
    while (const auto input = session_->emitNextChunk()) {
        if (recordFrames) {
            // The part of convDelay not yet covered, limited to one chunk. With a delay of 9 and
            // chunks of 5 frames, successive chunks get 5, 4 and 0.
            const std::int64_t warmup =
                std::clamp<std::int64_t>(metadata.convDelay - framesFedToModel_, 0, metadata.chunkSize);
            input->setWarmupFrames(static_cast<int>(warmup));
            framesFedToModel_ += metadata.chunkSize;
        }
        const std::vector<float> values = model_->predict(*input);
        predictions.insert(predictions.end(), values.begin(), values.end());
        ++chunks;
        if (progressCallback) {
            // Counts start again with each flush, and the callback runs before the timeline has
            // received the predictions.
            progressCallback(chunks * samplesPerChunk, total, chunks);
        }
    }
    // Reached when no chunk was ready, and also when the chunks that ran returned no values.
    if (predictions.empty()) {
        return std::nullopt;
    }
    return timeline_->addPredictions(std::move(predictions), {});
}

void LSEENDDiarizer::flush(bool recordFrames, bool finalizeOnCompletion,
                           const ProgressCallback& progressCallback) {
    if (!session_) {
        throw LSEENDError::notInitializedError();
    }
    // Draining has to come before the flush, so that audio still waiting for right context becomes
    // ready chunks. The timeline is finalized only after their predictions have been added.
    if (finalizeOnCompletion) {
        session_->drainRightContextWithSilence(true);
    }
    flush(recordFrames, progressCallback);
    if (finalizeOnCompletion) {
        timeline_->finalize();
        finalized_ = true;
    }
}

std::optional<DiarizerTimelineUpdate> LSEENDDiarizer::finalizeSession() {
    // Tested first, so a repeated call returns nothing and feeds no further silence to the
    // session.
    if (finalized_) {
        return std::nullopt;
    }
    if (!session_) {
        throw LSEENDError::notInitializedError();
    }
    session_->drainRightContextWithSilence(true);
    auto update = flush(true, {});
    timeline_->finalize();
    // Set last: if draining or predicting throws, the session does not count as finalized.
    finalized_ = true;
    return update;
}

// Returns the session, the counter, the flag and the timeline to the start of a stream together.
// The choice about keeping speakers is made first, while the old timeline can still be asked for
// its segments.
void LSEENDDiarizer::startCompleteRun(std::optional<bool> keepingEnrolledSpeakers) {
    if (!session_ || !model_) {
        throw LSEENDError::notInitializedError();
    }
    // Enrolled speakers have no segments yet; a previous run's speakers have.
    const bool keep = keepingEnrolledSpeakers.value_or(!timeline_->hasSegments());
    session_->reset();
    framesFedToModel_ = 0;
    finalized_ = false;
    timeline_->reset(keep);
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(std::span<const float> samples,
                                                                  std::optional<double> sourceSampleRate,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    startCompleteRun(keepingEnrolledSpeakers);
    addAudio(samples, sourceSampleRate);
    flush(true, finalizeOnCompletion, progressCallback);
    return timeline_;
}

std::shared_ptr<DiarizerTimeline> LSEENDDiarizer::processComplete(const std::filesystem::path& audioFile,
                                                                  std::optional<bool> keepingEnrolledSpeakers,
                                                                  bool finalizeOnCompletion,
                                                                  const ProgressCallback& progressCallback) {
    // Throws when no model is bound, so session_ can be dereferenced on the next line.
    startCompleteRun(keepingEnrolledSpeakers);
    session_->enqueueAudioFile(audioFile);
    flush(true, finalizeOnCompletion, progressCallback);
    return timeline_;
}

void LSEENDDiarizer::reset() {
    if (session_) {
        session_->reset();
    }
    framesFedToModel_ = 0;
    finalized_ = false;
    // Unlike a complete run, which may keep enrolled speakers, this drops them.
    timeline_->reset(false);
}

// Releases the model and session and clears what bind derived from the metadata, so calls that
// need a session throw until a model is bound again. The timeline is left untouched.
void LSEENDDiarizer::cleanup() {
    if (session_) {
        session_->reset();
    }
    framesFedToModel_ = 0;
    finalized_ = false;
    model_.reset();
    session_.reset();
    modelFrameHz_.reset();
    numSpeakers_.reset();
    targetSampleRate_.reset();
    isAvailable_ = false;
}

std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(std::span<const float> audio,
                                                               std::optional<double> sourceSampleRate,
                                                               std::optional<std::string> name,
                                                               bool overwritingAssignedSpeakerName) {
    if (!session_) {
        throw LSEENDError::notInitializedError();
    }
    // All three snapshots are taken before anything is drained, so a failed enrolment can return
    // to this exact point. This one is not const because rollback takes it by move.
    LSEENDFeatureProvider::Snapshot frontEndSnapshot = session_->takeSnapshot();
    const DiarizerTimeline::Snapshot timelineSnapshot = timeline_->takeSnapshot();
    const std::int64_t savedFramesFed = framesFedToModel_;
    if (timeline_->hasSegments()) {
        logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");
    }

    // Whatever the front end still holds goes through the model first.
    session_->drainRightContextWithSilence(true);
    // Earlier audio must not be scored as the new voice, so it is flushed separately and its
    // update is ignored.
    flush(true, {});

    // With a name, only named slots count as taken; without one, every listed slot does.
    std::set<std::int64_t> assigned;
    // With slot 0 named and slot 1 unnamed, enrolling with a name marks only slot 0 as taken;
    // enrolling without one marks both.
    for (const auto& [slot, speaker] : timeline_->speakers()) {
        if (!name || speaker->name()) {
            assigned.insert(slot);
        }
    }

    session_->enqueueAudio(audio, sourceSampleRate, false);
    session_->drainRightContextWithSilence(true);
    const auto update = flush(false, {});
    // At least one finalized segment is required before a slot is chosen, although tentative
    // segments count in the scoring too.
    if (update && !update->finalizedSegments.empty()) {
        const auto slot = enrolledSlot(*update, assigned);
        // enrolledSlot returns a taken slot only when no free slot has any segment. With a name,
        // that is refused unless overwriting is allowed; without a name it is accepted.
        const bool refused = name && !overwritingAssignedSpeakerName && slot && assigned.contains(*slot);
        if (slot && !refused) {
            if (auto speaker = timeline_->upsertSpeaker(name, *slot)) {
                // The model state keeps the voice in that slot; the timeline starts again.
                timeline_->reset(true);
                // The timeline is empty again, so the next recorded chunk gets its warm-up frames
                // from zero.
                framesFedToModel_ = 0;
                return speaker;
            }
        }
    }
    // Reached when no speech was finalized, the slot was refused or the timeline gave no speaker.
    // Session, timeline and counter go back together, so that the stream continues as if nothing
    // had been enrolled.
    session_->rollback(std::move(frontEndSnapshot), false);
    timeline_->rollback(timelineSnapshot, false);
    framesFedToModel_ = savedFramesFed;
    return nullptr;
}

std::optional<std::int64_t> LSEENDDiarizer::enrolledSlot(const DiarizerTimelineUpdate& update,
                                                         const std::set<std::int64_t>& assigned) const {
    // Speech weighted by activity, per slot, in slot order.
    std::map<std::int64_t, float> scores;
    // An activity of 0.8 over 50 frames scores 40 for slot 0, and 0.5 over 60 frames scores 30 for
    // slot 2. Slot 0 wins if both are free, slot 2 if slot 0 is assigned.
    for (const auto* segments : {&update.finalizedSegments, &update.tentativeSegments}) {
        for (const DiarizerSegment& segment : *segments) {
            scores[segment.speakerIndex] +=
                segment.activity * static_cast<float>(segment.endFrame - segment.startFrame);
        }
    }
    // Unassigned slots win over assigned ones; within a group the highest score wins, the lower slot
    // on a tie.
    std::optional<std::pair<std::int64_t, float>> choice;
    // The map visits slots in ascending order, and the strict comparison below depends on that to
    // keep the lower slot when scores are equal.
    for (const auto& [slot, score] : scores) {
        if (!choice) {
            choice = {slot, score};
            continue;
        }
        const bool choiceAssigned = assigned.contains(choice->first);
        const bool candidateAssigned = assigned.contains(slot);
        if ((choiceAssigned && !candidateAssigned) ||
            (choiceAssigned == candidateAssigned && score > choice->second)) {
            choice = {slot, score};
        }
    }
    if (!choice) {
        return std::nullopt;
    }
    return choice->first;
}

} // namespace sonqua
