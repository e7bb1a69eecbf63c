#pragma once

#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Store/Store.h"
#include "Platform/Testing/FakeSleepInhibitor.h"
#include "tests/Support/TemporaryDirectory.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel {

// Readable updates in failure messages.
void PrintTo(const MeetingLiveUpdate& update, std::ostream* out);

} // namespace tamsel

namespace tamsel::testing {

using Environment = MeetingRecorderEnvironment;
using LiveUpdate = MeetingLiveUpdate;

// 16 kHz frames as host-clock nanoseconds.
constexpr std::uint64_t nanosecondsPerFrame = 62'500;
// Where the scripted host clocks stand when a recording starts.
constexpr std::uint64_t absoluteOrigin = 5'000'000'000'000;
constexpr std::uint64_t continuousOrigin = 7'000'000'000'000;

// Holds a scripted source's start until the test lets it go, and tells the test it is being held.
class StartGate {
public:
    void close();
    void open();
    // Called by the source: blocks while the gate is closed.
    void pass();
    // Blocks until a source waits at the closed gate; false after a minute.
    bool waitUntilHeld();

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    bool closed_ = false;
    int held_ = 0;
};

// The microphone as a stream the test feeds: every session gets a new one.
class ScriptedMicrophone final : public Environment::MicrophoneSource {
public:
    Session startSession() override;
    void stop(const platform::UUID& sessionID) override;

    // The next session fails with this error instead of starting.
    void failNextStart(std::exception_ptr error);
    void feed(AudioEvent event);
    // Feeds the current session if one is still open; false once the recorder has stopped it.
    bool feedWhileRunning(AudioEvent event);
    // Ends the current session's stream as a source that stopped by itself, or with an error.
    void end(std::exception_ptr error = nullptr);

    std::optional<platform::UUID> sessionID() const;
    std::vector<platform::UUID> stoppedSessions() const;

    StartGate gate;
    // Holds stop() the same way, so a test can act while a recording is being torn down.
    StartGate stopGate;

private:
    mutable std::mutex mutex_;
    std::exception_ptr nextFailure_;
    std::optional<platform::UUID> session_;
    std::optional<AudioEventStream::Continuation> events_;
    std::vector<platform::UUID> stopped_;
};

// One system-audio capture the test feeds; its start fails when it was made to.
class ScriptedSystemAudio final : public Environment::SystemAudioSource {
public:
    ScriptedSystemAudio(std::exception_ptr startFailure, StartGate& gate);

    AudioEventStream start() override;
    void stop() override;
    platform::AsyncStream<bool>& callAudioLost() override { return flags_.first; }

    void feed(AudioEvent event);
    void end(std::exception_ptr error = nullptr);
    void callAudio(bool lost) { flags_.second.yield(lost); }
    int stopCount() const;

private:
    std::exception_ptr startFailure_;
    StartGate& gate_;
    mutable std::mutex mutex_;
    std::optional<AudioEventStream::Continuation> events_;
    int stops_ = 0;
    std::pair<platform::AsyncStream<bool>, platform::AsyncStream<bool>::Continuation> flags_ =
        platform::AsyncStream<bool>::makeStream();
};

// Makes the system-audio captures and keeps every one it made.
class ScriptedSystemAudioMaker {
public:
    std::shared_ptr<ScriptedSystemAudio> make();
    // Every later capture's start throws this (nullptr: they start).
    void failStarts(std::exception_ptr error);
    std::size_t madeCount() const;
    std::shared_ptr<ScriptedSystemAudio> last() const;

    StartGate gate;

private:
    mutable std::mutex mutex_;
    std::exception_ptr failure_;
    std::vector<std::shared_ptr<ScriptedSystemAudio>> made_;
};

// Counts starts and wakes, and publishes through the recorder when the test says so.
class FakeMeetingTranscriber final : public MeetingTranscriber {
public:
    explicit FakeMeetingTranscriber(Context context) : context_(std::move(context)) {}

    void start() override { ++starts; }
    void wake() override { ++wakes; }

    std::optional<SavedMeetingAudio> liveHead() const { return context_.liveHead(); }
    void publish(const LiveUpdate& update) const { context_.publish(update); }
    // A transcription failure of `meetingID`, as the real transcriber reports one.
    void fail(const platform::UUID& meetingID, const std::string& message) const {
        context_.publish(LiveUpdate::transcriptionFailed(meetingID, message));
    }
    const Context& context() const { return context_; }

    std::atomic<int> starts = 0;
    std::atomic<int> wakes = 0;

private:
    Context context_;
};

// Every update of one live stream, read on a thread of its own.
class LiveLog {
public:
    explicit LiveLog(MeetingRecorder::LiveStream stream);
    ~LiveLog();

    std::vector<LiveUpdate> updates() const;
    // Blocks until `done` holds for the updates so far; false after a minute.
    bool waitUntil(const std::function<bool(const std::vector<LiveUpdate>&)>& done) const;
    // Waits for `update` to arrive.
    bool waitFor(const LiveUpdate& update) const;
    // The updates of one kind.
    template <class Case> std::vector<Case> only() const {
        std::vector<Case> matching;
        for (const auto& update : updates()) {
            if (const auto* value = std::get_if<Case>(&update.value)) {
                matching.push_back(*value);
            }
        }
        return matching;
    }
    // The updates without levels, which the microphone's loop sends for every chunk.
    std::vector<LiveUpdate> withoutLevels() const;

private:
    MeetingRecorder::LiveStream stream_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    std::vector<LiveUpdate> updates_;
    std::jthread reader_;
};

// Waits until `done` holds, checking every millisecond; false after a minute.
bool eventually(const std::function<bool()>& done);

// A chunk of a capture run whose first frame lies `runStartFrame` frames after the continuous origin.
AudioEvent runChunk(std::uint64_t runID, std::int64_t runStartFrame, std::int64_t frameOffset,
                    std::vector<float> samples, std::int64_t missingFrames = 0,
                    std::int64_t droppedSourceFrames = 0);
// A chunk without a capture run, stamped `frames` frames after the absolute origin.
AudioEvent plainChunk(std::int64_t frames, std::vector<float> samples);
// `count` samples of one value.
std::vector<float> tone(std::size_t count, float value = 0.25f);

// A recorder over a real store and real files, with scripted sources, clocks, keep-awake and
// transcriber. The recorder is made on first use, so a test may change the environment before.
class RecorderTest : public ::testing::Test {
protected:
    RecorderTest();
    ~RecorderTest() override;

    MeetingRecorder& recorder();
    // The transcriber the recorder made; null while it made none.
    std::shared_ptr<FakeMeetingTranscriber> transcriber();
    void destroyRecorder() { recorder_.reset(); }

    // Moves the continuous clock to `frames` frames after the origin.
    void advanceTo(std::int64_t frames) { continuousNow = continuousOrigin + frames * nanosecondsPerFrame; }

    std::vector<Meeting::CaptureGap> gaps(const platform::UUID& meetingID, Segment::Channel channel) const;
    Meeting meeting(const platform::UUID& meetingID) const;
    std::filesystem::path youFile(const platform::UUID& meetingID) const;
    std::filesystem::path othersFile(const platform::UUID& meetingID) const;
    static std::uintmax_t fileSize(const std::filesystem::path& file);

    TemporaryDirectory folder;
    std::shared_ptr<Store> store;
    std::filesystem::path meetingsFolder;
    std::shared_ptr<ScriptedMicrophone> microphone = std::make_shared<ScriptedMicrophone>();
    std::shared_ptr<ScriptedSystemAudioMaker> systemAudio = std::make_shared<ScriptedSystemAudioMaker>();
    std::shared_ptr<platform::FakeSleepInhibitor> keepAwake = platform::FakeSleepInhibitor::make();
    std::shared_ptr<std::atomic<std::uint64_t>> continuousClock =
        std::make_shared<std::atomic<std::uint64_t>>(continuousOrigin);
    std::atomic<std::uint64_t>& continuousNow = *continuousClock;
    std::shared_ptr<std::atomic<int>> transcribersMade = std::make_shared<std::atomic<int>>(0);
    std::shared_ptr<SpeechEngine> speech;
    Environment environment;

private:
    std::shared_ptr<std::mutex> transcriberMutex_ = std::make_shared<std::mutex>();
    std::shared_ptr<std::shared_ptr<FakeMeetingTranscriber>> transcriber_ =
        std::make_shared<std::shared_ptr<FakeMeetingTranscriber>>();
    std::unique_ptr<MeetingRecorder> recorder_;
};

} // namespace tamsel::testing
