// Speaker enrolment of LSEENDDiarizer: the voice runs through the model after everything the front
// end holds, and the slot it lands in is named; an attempt that finds no slot is undone.
#include <map>

#include "Sonqua/Diarizer/LSEEND/LSEENDDiarizer.h"
#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"

namespace sonqua {

std::shared_ptr<DiarizerSpeaker> LSEENDDiarizer::enrollSpeaker(std::span<const float> audio,
                                                               std::optional<double> sourceSampleRate,
                                                               std::optional<std::string> name,
                                                               bool overwritingAssignedSpeakerName) {
    if (!session_) {
        throw LSEENDError::notInitializedError();
    }
    LSEENDFeatureProvider::Snapshot frontEndSnapshot = session_->takeSnapshot();
    const DiarizerTimeline::Snapshot timelineSnapshot = timeline_->takeSnapshot();
    const std::int64_t savedFramesFed = framesFedToModel_;
    if (timeline_->hasSegments()) {
        logger_.warning("Enrolling speaker mid session. The timeline will be reset if successful.");
    }

    // Whatever the front end still holds goes through the model first.
    session_->drainRightContextWithSilence(true);
    flush(true, {});

    // With a name, only named slots count as taken; without one, every listed slot does.
    std::set<std::int64_t> assigned;
    for (const auto& [slot, speaker] : timeline_->speakers()) {
        if (!name || speaker->name()) {
            assigned.insert(slot);
        }
    }

    session_->enqueueAudio(audio, sourceSampleRate, false);
    session_->drainRightContextWithSilence(true);
    const auto update = flush(false, {});
    if (update && !update->finalizedSegments.empty()) {
        const auto slot = enrolledSlot(*update, assigned);
        const bool refused = name && !overwritingAssignedSpeakerName && slot && assigned.contains(*slot);
        if (slot && !refused) {
            if (auto speaker = timeline_->upsertSpeaker(name, *slot)) {
                // The model state keeps the voice in that slot; the timeline starts again.
                timeline_->reset(true);
                framesFedToModel_ = 0;
                return speaker;
            }
        }
    }
    session_->rollback(std::move(frontEndSnapshot), false);
    timeline_->rollback(timelineSnapshot, false);
    framesFedToModel_ = savedFramesFed;
    return nullptr;
}

std::optional<std::int64_t> LSEENDDiarizer::enrolledSlot(const DiarizerTimelineUpdate& update,
                                                         const std::set<std::int64_t>& assigned) const {
    // Speech weighted by activity, per slot, in slot order.
    std::map<std::int64_t, float> scores;
    for (const auto* segments : {&update.finalizedSegments, &update.tentativeSegments}) {
        for (const DiarizerSegment& segment : *segments) {
            scores[segment.speakerIndex] +=
                segment.activity * static_cast<float>(segment.endFrame - segment.startFrame);
        }
    }
    // Unassigned slots win over assigned ones; within a group the highest score wins, the lower slot
    // on a tie.
    std::optional<std::pair<std::int64_t, float>> choice;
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
