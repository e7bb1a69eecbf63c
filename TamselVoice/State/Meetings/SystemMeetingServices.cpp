/*
 * Connects the meeting services' interfaces to the core objects that do the work. Each adapter
 * forwards a call unchanged on the caller's thread, so blocking and exceptions reach the caller as
 * the core object produces them. The adapters are private to this unit and are created through the
 * functions at the end, which return them as interface pointers. They keep no state beyond the
 * object they wrap.
 */
#include "TamselVoice/State/Meetings/SystemMeetingServices.h"

#include <utility>

#include "Core/Transcription/Diarizer/Diarizer.h"

namespace tamsel::app {
namespace {

class SystemRecorderService final : public RecorderService {
public:
    explicit SystemRecorderService(std::shared_ptr<MeetingRecorder> recorder)
        : recorder_(std::move(recorder)) {}

    // Holds the calling thread until the recorder has started or thrown, which is why callers run
    // it off the main queue.
    platform::UUID start(const std::string& title, const std::string& source) override {
        return recorder_->start(title, source);
    }
    void stop() override { recorder_->stop(); }
    std::optional<MeetingCaptureStatus> captureStatus() override { return recorder_->captureStatus(); }
    std::optional<platform::UUID> activeMeetingID() override { return recorder_->activeMeetingID(); }
    MeetingRecorder::LiveStream live() override { return recorder_->live(); }
    bool attachSystemAudio() override { return recorder_->attachSystemAudio(); }
    void retryTranscription(const platform::UUID& meetingID) override {
        recorder_->retryTranscription(meetingID);
    }

private:
    // Shared, so a step that still holds the service, such as a pending attach, keeps the recorder
    // alive until its call returns.
    std::shared_ptr<MeetingRecorder> recorder_;
};

class SystemDetectorService final : public DetectorService {
public:
    explicit SystemDetectorService(std::shared_ptr<MeetingDetector> detector)
        : detector_(std::move(detector)) {}
    platform::AsyncStream<MeetingDetector::Signal> signals() override { return detector_->signals(); }

private:
    // Shared ownership keeps the detector alive for as long as the service exists.
    std::shared_ptr<MeetingDetector> detector_;
};

class SystemCalendarService final : public CalendarService {
public:
    explicit SystemCalendarService(std::shared_ptr<CalendarFeed> feed) : feed_(std::move(feed)) {}
    CalendarFeed::Snapshot requestAccess() override { return feed_->requestAccess(); }

private:
    std::shared_ptr<CalendarFeed> feed_;
};

// Unlike the other adapters this one does not own what it wraps.
class SystemDiarizerService final : public DiarizerService {
public:
    explicit SystemDiarizerService(Diarizer& diarizer) : diarizer_(diarizer) {}
    // A backfill calls this before its first meeting and labels nothing when it gives false.
    bool warm() override { return diarizer_.warm(); }
    std::vector<SpeakerTurn> turns(const std::filesystem::path& audio) override {
        return diarizer_.turns(audio);
    }
    void notNeeded() override { diarizer_.notNeeded(); }

private:
    Diarizer& diarizer_;
};

} // namespace

std::shared_ptr<RecorderService> recorderService(std::shared_ptr<MeetingRecorder> recorder) {
    return std::make_shared<SystemRecorderService>(std::move(recorder));
}

std::shared_ptr<DetectorService> detectorService(std::shared_ptr<MeetingDetector> detector) {
    return std::make_shared<SystemDetectorService>(std::move(detector));
}

std::shared_ptr<CalendarService> calendarService(std::shared_ptr<CalendarFeed> feed) {
    return std::make_shared<SystemCalendarService>(std::move(feed));
}

// The returned pointer owns just the adapter. The diarizer has to outlive every copy of it,
// including the one a running backfill step holds.
std::shared_ptr<DiarizerService> diarizerService(Diarizer& diarizer) {
    return std::make_shared<SystemDiarizerService>(diarizer);
}

} // namespace tamsel::app
