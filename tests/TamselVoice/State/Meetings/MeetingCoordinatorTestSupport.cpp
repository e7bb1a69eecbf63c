/*
 * Scripts the services around a meeting coordinator and builds the fixture that runs one over
 * them. A test sets the scripted answers, acts through the coordinator or moves the manual clock,
 * then settles so that queued work runs before it checks the state, the store or the calls noted.
 * The scripted services lock a mutex around their shared fields, as the coordinator's calls need
 * not come from the test's thread. makeCoordinator must run before `coordinator_` is used.
 */
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

#include <algorithm>
#include <thread>
#include <utility>

#include "Platform/Net/URL.h"

namespace tamsel::app::testing {

// Notes the call before anything can fail, so `starts` includes failed starts. A failed start
// takes no id and leaves `active` as it was. Once the scripted ids run out the id is random and
// matches no stored meeting.
platform::UUID ScriptedRecorder::start(const std::string& title, const std::string& source) {
    std::lock_guard lock(mutex);
    starts.emplace_back(title, source);
    if (startError) {
        // Cleared before the throw, so the start after this one succeeds.
        std::exception_ptr error = std::exchange(startError, nullptr);
        std::rethrow_exception(error);
    }
    const platform::UUID id = ids.empty() ? platform::UUID::random() : ids.front();
    if (!ids.empty()) {
        ids.erase(ids.begin());
    }
    active = id;
    return id;
}

// Counts failed stops too, and leaves `active` set even on success; a test that needs the recorder
// idle has to clear it.
void ScriptedRecorder::stop() {
    std::lock_guard lock(mutex);
    ++stops;
    if (!stopErrors.empty()) {
        std::exception_ptr error = stopErrors.front();
        stopErrors.erase(stopErrors.begin());
        std::rethrow_exception(error);
    }
}

std::optional<MeetingCaptureStatus> ScriptedRecorder::captureStatus() {
    std::lock_guard lock(mutex);
    return status;
}

std::optional<platform::UUID> ScriptedRecorder::activeMeetingID() {
    std::lock_guard lock(mutex);
    return active;
}

// A new call replaces the continuation, so updates go to the newest stream. Those published before
// the first call are dropped.
MeetingRecorder::LiveStream ScriptedRecorder::live() {
    auto [stream, continuation] = MeetingRecorder::LiveStream::makeStream();
    std::lock_guard lock(mutex);
    live_.emplace(std::move(continuation));
    // A structured binding is not moved implicitly on return, so the move is spelled out.
    return std::move(stream);
}

bool ScriptedRecorder::attachSystemAudio() {
    std::lock_guard lock(mutex);
    ++attachCalls;
    return attaches;
}

// Unlike `startError`, this error stays set and fails each retry until the test clears it.
void ScriptedRecorder::retryTranscription(const platform::UUID& /*meetingID*/) {
    std::lock_guard lock(mutex);
    if (retryError) {
        std::rethrow_exception(retryError);
    }
}

void ScriptedRecorder::publish(const MeetingLiveUpdate& update) {
    std::lock_guard lock(mutex);
    if (live_) {
        live_->yield(update);
    }
}

platform::AsyncStream<MeetingDetector::Signal> ScriptedDetector::signals() {
    auto [stream, continuation] = platform::AsyncStream<MeetingDetector::Signal>::makeStream();
    std::lock_guard lock(mutex_);
    continuation_.emplace(std::move(continuation));
    return std::move(stream);
}

// Dropped when nobody has asked for the signals yet.
void ScriptedDetector::send(const MeetingDetector::Signal& signal) {
    std::lock_guard lock(mutex_);
    if (continuation_) {
        continuation_->yield(signal);
    }
}

CalendarFeed::Snapshot ScriptedCalendar::requestAccess() {
    std::lock_guard lock(mutex);
    ++requests;
    return snapshot;
}

// The client needs the service's address and the credential flag, so both members are declared
// before `cloud_`. The provider shares ownership of the flag instead of capturing the fixture, and
// reads it on each request for a credential.
MeetingCoordinatorTest::MeetingCoordinatorTest()
    : cloud_(std::make_shared<TamselAPI>(
          *platform::URL::fromString(cloudService_.baseURL()),
          [credential = credential_] {
              return credential->load() ? std::optional<std::string>("test-credential") : std::nullopt;
          },
          platform::HTTPSession(), clock_)) {
    // Calling an empty std::function throws, so the default is a pass that does nothing.
    compress_ = [](const Store&) {};
}

MeetingCoordinatorTest::~MeetingCoordinatorTest() {
    coordinator_.reset();
    // Continuations of the gone coordinator find it gone; the state's own work still runs.
    settle();
}

// The environment holds pointers to fixture members and callbacks that capture the fixture, so the
// coordinator must not outlive it.
void MeetingCoordinatorTest::makeCoordinator(std::shared_ptr<DiarizerService> diarizer) {
    MeetingCoordinator::Environment environment;
    environment.queue = &queue_;
    environment.executor = &executor_;
    environment.notificationExecutor = &executor_;
    environment.clock = clock_;
    environment.now = [this] { return now(); };
    environment.notifications = notifications_;
    environment.defaults = &defaults_;
    environment.activation = activation_;
    environment.diarizer = std::move(diarizer);
    // Read at the time of the call, so a test can change the permission after the coordinator is
    // made.
    environment.systemAudioPermitted = [this] { return systemAudioPermitted_; };
    environment.compress = [this](const Store& store) { compress_(store); };
    coordinator_ = std::make_unique<MeetingCoordinator>(state_, recorder_, detector_, store_, calendar_,
                                                        cloud_, std::move(environment));
}

// Follows the manual clock alone: after advance(30) it is 30 seconds later, however much real time
// has passed.
platform::Date MeetingCoordinatorTest::now() const {
    return base_.addingSeconds(std::chrono::duration<double>(clock_->now() - clockStart_).count());
}

void MeetingCoordinatorTest::advance(std::chrono::seconds seconds) {
    clock_->advance(seconds);
}

// Does not move the manual clock, so advance first. Returns false after ten real seconds without
// throwing, so callers have to check the result.
bool MeetingCoordinatorTest::settleUntil(const std::function<bool()>& done) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < giveUp) {
        settle();
        if (done()) {
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
}

void MeetingCoordinatorTest::settleBriefly() {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    while (std::chrono::steady_clock::now() < until) {
        settle();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Picks up what was posted during the last sleep.
    settle();
}

// Stores the meeting first so that the recorder's id has a row. Ids already scripted are handed
// out before this one, so the list should be empty, or the returned id is not the one recording.
platform::UUID MeetingCoordinatorTest::startRecording() {
    const Meeting meeting = insertedMeeting("Untitled call");
    {
        // Released before the start, which locks the same mutex inside the recorder.
        std::lock_guard lock(recorder_->mutex);
        recorder_->ids.push_back(meeting.id);
    }
    coordinator_->startMeeting("", std::nullopt, std::nullopt);
    settle();
    return meeting.id;
}

// Offsets count from now() at the time of the call, and negative ones lie in the past: -60 and 30
// give a meeting that began a minute ago and ends in half a minute. Moving the clock later does
// not shift it.
CalendarMeeting MeetingCoordinatorTest::calendarMeeting(std::string id, std::string title,
                                                        double startOffsetSeconds,
                                                        double endOffsetSeconds) const {
    CalendarMeeting meeting;
    meeting.id = std::move(id);
    meeting.title = std::move(title);
    meeting.start = now().addingSeconds(startOffsetSeconds);
    meeting.end = now().addingSeconds(endOffsetSeconds);
    meeting.attendees = {"Ada", "Grace"};
    return meeting;
}

int MeetingCoordinatorTest::loggedCount(const std::string& message) const {
    const auto all = log_.messages();
    return static_cast<int>(std::count(all.begin(), all.end(), message));
}

} // namespace tamsel::app::testing
