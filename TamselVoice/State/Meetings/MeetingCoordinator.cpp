#include "TamselVoice/State/Meetings/MeetingCoordinator.h"

#include <utility>

#include "Core/Meetings/MeetingRecorder.h"
#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

MeetingCoordinator::DeleteError::DeleteError(Case value)
    : platform::Error("The meeting is still recording."), value_(value) {}

void MeetingCoordinator::Enhancements::enhanceMeeting(const platform::UUID& /*meetingID*/,
                                                      bool /*automatic*/) {}

MeetingCoordinator::MeetingCoordinator(AppState& state, std::shared_ptr<MeetingRecorder> recorder,
                                       std::shared_ptr<MeetingDetector> detector,
                                       std::shared_ptr<Store> store, std::shared_ptr<CalendarFeed> calendar,
                                       std::shared_ptr<const TamselAPI> cloud, platform::MainQueue& queue)
    : state_(state), recorder_(std::move(recorder)), detector_(std::move(detector)), store_(std::move(store)),
      calendar_(std::move(calendar)), cloud_(std::move(cloud)), queue_(queue) {}

void MeetingCoordinator::finish(Completion completion) const {
    if (completion) {
        queue_.async(std::move(completion));
    }
}

void MeetingCoordinator::finish(Outcome completion, std::exception_ptr error) const {
    if (completion) {
        queue_.async([completion = std::move(completion), error = std::move(error)] { completion(error); });
    }
}

void MeetingCoordinator::startMeeting(const std::string& /*source*/,
                                      const std::optional<std::string>& /*title*/,
                                      const std::optional<CalendarMeeting>& /*event*/, Outcome completion) {
    finish(std::move(completion), nullptr);
}

void MeetingCoordinator::stopMeeting(Outcome completion) {
    finish(std::move(completion), nullptr);
}

void MeetingCoordinator::toggleMeeting(Completion completion) {
    finish(std::move(completion));
}

void MeetingCoordinator::acceptOffer(Completion completion) {
    finish(std::move(completion));
}

void MeetingCoordinator::dismissOffer() {}

void MeetingCoordinator::retryTranscript(const platform::UUID& /*meetingID*/, Completion completion) {
    finish(std::move(completion));
}

void MeetingCoordinator::deleteMeeting(const platform::UUID& meetingID, Outcome completion) {
    const std::optional<ActiveMeeting>& active = state_.activeMeeting.get();
    const bool recording =
        (recorder_ && recorder_->activeMeetingID() == meetingID) || (active && active->id == meetingID);
    finish(std::move(completion),
           recording ? std::make_exception_ptr(DeleteError(DeleteError::recording)) : nullptr);
}

void MeetingCoordinator::ask(const std::string& /*question*/, Completion completion) {
    finish(std::move(completion));
}

void MeetingCoordinator::chat(const platform::UUID& /*meetingID*/, MeetingChat::Kind /*kind*/,
                              const std::string& /*question*/,
                              const std::optional<platform::UUID>& /*retryID*/, Completion /*onPending*/,
                              Completion completion) {
    finish(std::move(completion));
}

void MeetingCoordinator::retrySavingChat(const platform::UUID& /*meetingID*/, Completion completion) {
    finish(std::move(completion));
}

void MeetingCoordinator::compressRecordings() {}

void MeetingCoordinator::backfillSpeakerTurns(Completion completion) {
    finish(std::move(completion));
}

void MeetingCoordinator::armSettingsObserver() {}

} // namespace tamsel::app
