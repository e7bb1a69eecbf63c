#pragma once

#include <atomic>
#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Platform/Testing/FakeApplicationActivation.h"
#include "Platform/Testing/FakeUserNotificationCenter.h"
#include "Platform/Testing/LogCapture.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingServices.h"
#include "tests/Support/FakeCloudService.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {

// A recorder that answers as the test scripts it and keeps what it was asked.
class ScriptedRecorder final : public RecorderService {
public:
    platform::UUID start(const std::string& title, const std::string& source) override;
    void stop() override;
    std::optional<MeetingCaptureStatus> captureStatus() override;
    std::optional<platform::UUID> activeMeetingID() override;
    MeetingRecorder::LiveStream live() override;
    bool attachSystemAudio() override;
    void retryTranscription(const platform::UUID& meetingID) override;

    // Publishes to the live stream.
    void publish(const MeetingLiveUpdate& update);

    std::mutex mutex;
    // Each start takes the next id; the next start throws `startError` when set (once).
    std::vector<platform::UUID> ids;
    std::exception_ptr startError;
    // The next stops throw these, one each.
    std::vector<std::exception_ptr> stopErrors;
    std::optional<MeetingCaptureStatus> status;
    std::optional<platform::UUID> active;
    bool attaches = false;
    std::exception_ptr retryError;
    // (title, source) of each start.
    std::vector<std::pair<std::string, std::string>> starts;
    int stops = 0;
    int attachCalls = 0;

private:
    std::optional<MeetingRecorder::LiveStream::Continuation> live_;
};

class ScriptedDetector final : public DetectorService {
public:
    platform::AsyncStream<MeetingDetector::Signal> signals() override;
    void send(const MeetingDetector::Signal& signal);

private:
    std::mutex mutex_;
    std::optional<platform::AsyncStream<MeetingDetector::Signal>::Continuation> continuation_;
};

class ScriptedCalendar final : public CalendarService {
public:
    CalendarFeed::Snapshot requestAccess() override;

    std::mutex mutex;
    CalendarFeed::Snapshot snapshot;
    int requests = 0;
};

// The coordinator over scripted services, the state's queue and executor, a real store and the cloud
// client of a loopback service. Wall time starts at `base_` and moves with the manual clock.
class MeetingCoordinatorTest : public AppStateTest {
protected:
    MeetingCoordinatorTest();
    ~MeetingCoordinatorTest() override;

    void makeCoordinator(std::shared_ptr<DiarizerService> diarizer = nullptr);
    platform::Date now() const;
    // Moves the manual clock (and wall time) on.
    void advance(std::chrono::seconds seconds);
    // Settles until `done` holds, in real time at most a few seconds: for work that timer threads post.
    bool settleUntil(const std::function<bool()>& done);
    // Settles for a short real while, for checks that nothing happens.
    void settleBriefly();
    // Starts a recording by hand and settles; its id.
    platform::UUID startRecording();
    CalendarMeeting calendarMeeting(std::string id, std::string title, double startOffsetSeconds,
                                    double endOffsetSeconds) const;
    std::vector<std::string> messages() const { return log_.messages(); }
    bool logged(const std::string& message) const { return loggedCount(message) > 0; }
    int loggedCount(const std::string& message) const;

    platform::LogCapture log_;
    std::shared_ptr<ScriptedRecorder> recorder_ = std::make_shared<ScriptedRecorder>();
    std::shared_ptr<ScriptedDetector> detector_ = std::make_shared<ScriptedDetector>();
    std::shared_ptr<ScriptedCalendar> calendar_ = std::make_shared<ScriptedCalendar>();
    std::shared_ptr<platform::FakeApplicationActivation> activation_ =
        std::make_shared<platform::FakeApplicationActivation>();
    std::shared_ptr<platform::FakeUserNotificationCenter> notifications_ =
        std::make_shared<platform::FakeUserNotificationCenter>();
    tamsel::testing::FakeCloudService cloudService_;
    // Whether the cloud's credential provider has a credential to give.
    std::shared_ptr<std::atomic<bool>> credential_ = std::make_shared<std::atomic<bool>>(true);
    std::shared_ptr<TamselAPI> cloud_;
    platform::Date base_ = platform::Date::now();
    platform::Clock::TimePoint clockStart_ = clock_->now();
    std::function<void(const Store&)> compress_;
    bool systemAudioPermitted_ = true;
    std::unique_ptr<MeetingCoordinator> coordinator_;
};

} // namespace tamsel::app::testing
