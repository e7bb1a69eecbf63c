/*
 * Lets tests drive a MeetingRecorder step by step and watch what it does. RecorderTest puts the
 * scripted sources, clocks and fake transcriber into the environment, and the recorder pulls its
 * streams from there when it starts. A test then pushes audio or failures into those streams and
 * observes the result through LiveLog, the transcriber's live head, the store or the files.
 * Sources pass their StartGate before taking their own lock, so a test can still query or release
 * a source that is being held.
 */
#include "tests/Core/Meetings/RecorderTestSupport.h"

#include "Audio/Microphone/Microphone.h"
#include "tests/Support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <limits>

namespace tamsel {

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// MeetingLiveUpdate. The last branch catches every kind not named before it, so a new kind prints
// as micOnly until it gets a branch.
void PrintTo(const MeetingLiveUpdate& update, std::ostream* out) {
    using Update = MeetingLiveUpdate;
    std::visit(
        [out](const auto& value) {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, Update::Segment>) {
                *out << "segment(" << value.segment.text << ")";
            } else if constexpr (std::is_same_v<Case, Update::State>) {
                *out << "state(" << value.meetingID.uuidString() << ", " << value.state.rawValue() << ")";
            } else if constexpr (std::is_same_v<Case, Update::CaptureEnded>) {
                *out << "captureEnded(" << value.meetingID.uuidString() << ")";
            } else if constexpr (std::is_same_v<Case, Update::CaptureWarning>) {
                *out << "captureWarning(" << value.meetingID.uuidString() << ", "
                     << (value.status ? value.status->rawValue() : "none") << ")";
            } else if constexpr (std::is_same_v<Case, Update::TranscriptionFailed>) {
                *out << "transcriptionFailed(" << value.meetingID.uuidString() << ", " << value.message
                     << ")";
            } else if constexpr (std::is_same_v<Case, Update::CallAudioLost>) {
                *out << "callAudioLost(" << value.lost << ")";
            } else if constexpr (std::is_same_v<Case, Update::Level>) {
                *out << "level(" << value.decibels << ")";
            } else {
                *out << "micOnly";
            }
        },
        update.value);
}

} // namespace tamsel

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;

// Only an upper bound: the waits return as soon as their condition holds, so just a failing wait
// takes this long.
constexpr auto recorderTestPatience = 60s;

} // namespace

// Affects later calls of pass() only; a source already through is not called back. Nobody waits
// for a gate to close, so there is no notification.
void StartGate::close() {
    std::lock_guard lock(mutex_);
    closed_ = true;
}

void StartGate::open() {
    std::lock_guard lock(mutex_);
    closed_ = false;
    changed_.notify_all();
}

// Counts the caller as held even at an open gate, but then the wait returns without releasing the
// lock, so waitUntilHeld() cannot see such a pass.
void StartGate::pass() {
    std::unique_lock lock(mutex_);
    ++held_;
    // Wakes waitUntilHeld(), which shares this condition variable with the held sources; that is
    // why notify_all is used throughout.
    changed_.notify_all();
    changed_.wait(lock, [&] { return !closed_; });
    --held_;
}

bool StartGate::waitUntilHeld() {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, recorderTestPatience, [&] { return held_ > 0; });
}

Environment::MicrophoneSource::Session ScriptedMicrophone::startSession() {
    // Comes before the lock, so sessionID() and failNextStart() work while a start is held. A
    // failure set during that time still hits this start.
    gate.pass();
    std::lock_guard lock(mutex_);
    // The exchange uses the failure up, so the start after it can succeed.
    if (auto failure = std::exchange(nextFailure_, nullptr)) {
        std::rethrow_exception(failure);
    }
    if (session_) {
        throw MicrophoneStartError::alreadyRunning();
    }
    auto [stream, continuation] = AudioEventStream::makeStream();
    session_ = platform::UUID::random();
    events_ = continuation;
    return {*session_, std::move(stream)};
}

void ScriptedMicrophone::stop(const platform::UUID& sessionID) {
    stopGate.pass();
    std::lock_guard lock(mutex_);
    // Recorded before the ID is compared, so stoppedSessions() also lists repeated stops and stops
    // of a session that is not current.
    stopped_.push_back(sessionID);
    // An empty session_ is unequal to any ID, so this also returns when nothing runs. Past it
    // events_ is set, because both are set and cleared together.
    if (session_ != sessionID) {
        return;
    }
    events_->finish();
    events_.reset();
    session_.reset();
}

void ScriptedMicrophone::failNextStart(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    nextFailure_ = std::move(error);
}

// A failed ASSERT leaves only this function, not the calling test, which fails but runs on.
void ScriptedMicrophone::feed(AudioEvent event) {
    ASSERT_TRUE(feedWhileRunning(std::move(event))) << "no microphone session to feed";
}

// Check and yield share one lock, so stop() cannot close the session between them.
bool ScriptedMicrophone::feedWhileRunning(AudioEvent event) {
    std::lock_guard lock(mutex_);
    if (!events_) {
        return false;
    }
    events_->yield(std::move(event));
    return true;
}

// Ends the stream but leaves the session in place: until stop() is called with its ID, sessionID()
// still returns it and another start is refused.
void ScriptedMicrophone::end(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    ASSERT_TRUE(events_) << "no microphone session to end";
    if (error) {
        events_->finish(std::move(error));
    } else {
        events_->finish();
    }
}

std::optional<platform::UUID> ScriptedMicrophone::sessionID() const {
    std::lock_guard lock(mutex_);
    return session_;
}

std::vector<platform::UUID> ScriptedMicrophone::stoppedSessions() const {
    std::lock_guard lock(mutex_);
    return stopped_;
}

// The gate is the maker's own and held by reference, so the maker must outlive its captures.
ScriptedSystemAudio::ScriptedSystemAudio(std::exception_ptr startFailure, StartGate& gate)
    : startFailure_(std::move(startFailure)), gate_(gate) {}

AudioEventStream ScriptedSystemAudio::start() {
    gate_.pass();
    // Set once in the constructor, so it needs no lock, and unlike the microphone's failure it is
    // not used up.
    if (startFailure_) {
        std::rethrow_exception(startFailure_);
    }
    auto [stream, continuation] = AudioEventStream::makeStream();
    std::lock_guard lock(mutex_);
    events_ = continuation;
    // A structured binding is not moved implicitly on return, so the move has to be spelled out.
    return std::move(stream);
}

// Also works for a capture whose start failed, when events_ is empty. Finishing the flags as well
// ends the loop of whoever reads callAudioLost().
void ScriptedSystemAudio::stop() {
    std::lock_guard lock(mutex_);
    ++stops_;
    if (events_) {
        events_->finish();
    }
    flags_.second.finish();
}

void ScriptedSystemAudio::feed(AudioEvent event) {
    std::lock_guard lock(mutex_);
    ASSERT_TRUE(events_) << "no system capture to feed";
    events_->yield(std::move(event));
}

void ScriptedSystemAudio::end(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    ASSERT_TRUE(events_) << "no system capture to end";
    if (error) {
        events_->finish(std::move(error));
    } else {
        events_->finish();
    }
}

int ScriptedSystemAudio::stopCount() const {
    std::lock_guard lock(mutex_);
    return stops_;
}

std::shared_ptr<ScriptedSystemAudio> ScriptedSystemAudioMaker::make() {
    std::lock_guard lock(mutex_);
    // The failure is handed over at this moment, so failStarts() does not change captures made
    // earlier.
    made_.push_back(std::make_shared<ScriptedSystemAudio>(failure_, gate));
    return made_.back();
}

void ScriptedSystemAudioMaker::failStarts(std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    failure_ = std::move(error);
}

std::size_t ScriptedSystemAudioMaker::madeCount() const {
    std::lock_guard lock(mutex_);
    return made_.size();
}

std::shared_ptr<ScriptedSystemAudio> ScriptedSystemAudioMaker::last() const {
    std::lock_guard lock(mutex_);
    return made_.empty() ? nullptr : made_.back();
}

LiveLog::LiveLog(MeetingRecorder::LiveStream stream) : stream_(std::move(stream)) {
    // reader_ is the last member and so is destroyed, and joined, first; the lock and the list the
    // thread uses are still alive then.
    reader_ = std::jthread([this](std::stop_token stop) {
        while (auto update = stream_.next(stop)) {
            std::lock_guard lock(mutex_);
            updates_.push_back(std::move(*update));
            changed_.notify_all();
        }
    });
}

LiveLog::~LiveLog() {
    reader_.request_stop();
}

std::vector<LiveUpdate> LiveLog::updates() const {
    std::lock_guard lock(mutex_);
    return updates_;
}

// `done` runs with mutex_ held, so it must use the list it is given; calling updates() or another
// method of this log from it would deadlock.
bool LiveLog::waitUntil(const std::function<bool(const std::vector<LiveUpdate>&)>& done) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, recorderTestPatience, [&] { return done(updates_); });
}

// Searches everything received so far, so an update that came before the call counts too. It
// cannot tell a second equal update from the first.
bool LiveLog::waitFor(const LiveUpdate& update) const {
    return waitUntil([&](const std::vector<LiveUpdate>& updates) {
        return std::find(updates.begin(), updates.end(), update) != updates.end();
    });
}

std::vector<LiveUpdate> LiveLog::withoutLevels() const {
    std::vector<LiveUpdate> kept;
    for (const auto& update : updates()) {
        if (!std::holds_alternative<LiveUpdate::Level>(update.value)) {
            kept.push_back(update);
        }
    }
    return kept;
}

// For state that notifies nobody, such as the live head or the wake count; LiveLog has its own
// waits.
bool eventually(const std::function<bool()>& done) {
    return waitUntil(done, recorderTestPatience, 1ms);
}

AudioEvent runChunk(std::uint64_t runID, std::int64_t runStartFrame, std::int64_t frameOffset,
                    std::vector<float> samples, std::int64_t missingFrames,
                    std::int64_t droppedSourceFrames) {
    // The run's start is on the continuous clock and the chunk's host time on the absolute one.
    // With run start 0 and offset 1600, the chunk is stamped 1600 * 62500 ns, or 0.1 s, after
    // absoluteOrigin, while the run start stays at continuousOrigin. A negative start frame also
    // works, as the unsigned arithmetic wraps back to a time before the origin.
    const std::uint64_t runStart =
        continuousOrigin + static_cast<std::uint64_t>(runStartFrame) * nanosecondsPerFrame;
    AudioChunk chunk;
    chunk.samples = std::move(samples);
    chunk.hostTime =
        absoluteOrigin + static_cast<std::uint64_t>(runStartFrame + frameOffset) * nanosecondsPerFrame;
    chunk.captureRun = AudioChunk::CaptureRun{runID, runStart, frameOffset};
    chunk.missingFrames = missingFrames;
    chunk.droppedSourceFrames = droppedSourceFrames;
    return AudioEvent::chunk(std::move(chunk));
}

AudioEvent plainChunk(std::int64_t frames, std::vector<float> samples) {
    AudioChunk chunk;
    chunk.samples = std::move(samples);
    chunk.hostTime = absoluteOrigin + static_cast<std::uint64_t>(frames) * nanosecondsPerFrame;
    return AudioEvent::chunk(std::move(chunk));
}

std::vector<float> tone(std::size_t count, float value) {
    return std::vector<float>(count, value);
}

RecorderTest::RecorderTest()
    : store(std::make_shared<Store>(folder.path() / "Support")),
      meetingsFolder(folder.path() / "Support" / "deep" / "Meetings") {
    environment.microphone = microphone;
    // The lambdas here capture shared pointers instead of `this`, so they do not depend on the
    // fixture's lifetime.
    environment.makeSystemAudio = [maker = systemAudio]() -> std::shared_ptr<Environment::SystemAudioSource> {
        return maker->make();
    };
    // This clock stands still; only the continuous one moves, through advanceTo().
    environment.absoluteTime = [] { return absoluteOrigin; };
    environment.continuousTime = [clock = continuousClock] { return clock->load(); };
    environment.makeTranscriber = [made = transcribersMade, mutex = transcriberMutex_,
                                   kept = transcriber_](MeetingTranscriber::Context context) {
        ++*made;
        auto fake = std::make_shared<FakeMeetingTranscriber>(std::move(context));
        // The recorder may make the transcriber on another thread than the test's, which reads the
        // same pointer in transcriber().
        std::lock_guard lock(*mutex);
        *kept = fake;
        return std::shared_ptr<MeetingTranscriber>(fake);
    };
    environment.keepAwake = keepAwake;
}

RecorderTest::~RecorderTest() {
    // Lets go of any start a test left held, so the recorder's stop can end it.
    microphone->gate.open();
    microphone->stopGate.open();
    systemAudio->gate.open();
    recorder_.reset();
}

// After destroyRecorder() the next call makes a new recorder over the same store and folder, which
// lets a test continue with what the first one left behind.
MeetingRecorder& RecorderTest::recorder() {
    if (!recorder_) {
        recorder_ = std::make_unique<MeetingRecorder>(speech, store, meetingsFolder, nullptr, environment);
    }
    return *recorder_;
}

std::shared_ptr<FakeMeetingTranscriber> RecorderTest::transcriber() {
    std::lock_guard lock(*transcriberMutex_);
    return *transcriber_;
}

std::vector<Meeting::CaptureGap> RecorderTest::gaps(const platform::UUID& meetingID,
                                                    Segment::Channel channel) const {
    return store->gaps(meetingID, channel, 0, std::numeric_limits<std::int64_t>::max());
}

Meeting RecorderTest::meeting(const platform::UUID& meetingID) const {
    const auto record = store->meetingRecord(meetingID);
    // ASSERT cannot be used in a function that returns a value, so a missing meeting fails the
    // test here and the caller goes on with a default one.
    EXPECT_TRUE(record) << "no meeting " << meetingID.uuidString();
    return record.value_or(Meeting{});
}

std::filesystem::path RecorderTest::youFile(const platform::UUID& meetingID) const {
    return meetingsFolder / (meetingID.uuidString() + "-you.wav");
}

std::filesystem::path RecorderTest::othersFile(const platform::UUID& meetingID) const {
    return meetingsFolder / (meetingID.uuidString() + "-others.wav");
}

std::uintmax_t RecorderTest::fileSize(const std::filesystem::path& file) {
    return std::filesystem::file_size(file);
}

} // namespace tamsel::testing
