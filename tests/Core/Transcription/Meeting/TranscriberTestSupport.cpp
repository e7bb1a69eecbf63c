/*
 * Runs a SavedAudioTranscriber over a real store and real WAV files, with scripted doubles in
 * place of the recognizer and the diarizer. A test adds meetings, may set a live head, then calls
 * wake(), which builds the transcriber on first use and starts it. From there the transcriber
 * calls back into the doubles and the fixture, which record what they get under their own mutexes,
 * so the test's thread can read counts, utterances and updates while work goes on. Each wait is
 * bounded, so a stuck test fails instead of hanging.
 */
#include "tests/Core/Transcription/Meeting/TranscriberTestSupport.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <utility>

#include "Audio/Files/WavWriter.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

// Also limits how long a held recognizer request blocks, so a test that forgets release() still
// comes to an end.
constexpr auto patience = std::chrono::seconds(10);

void writeWav(const std::filesystem::path& url, const std::vector<float>& samples) {
    WavWriter writer(url);
    // A channel without samples skips append but still goes through finish(), so it gets a file
    // like the other one.
    if (!samples.empty()) {
        writer.append(samples);
    }
    writer.finish();
}

} // namespace

std::vector<SpeakerTurn> ScriptedDiarizer::turns(const std::filesystem::path& audio) {
    // The hook is copied under the lock and called without it: the mutex is not recursive, so a
    // hook that calls calls(), answer() or fail() would otherwise deadlock.
    std::function<void(const std::filesystem::path&)> call;
    {
        std::lock_guard lock(mutex_);
        ++calls_;
        call = onCall;
    }
    if (call) {
        call(audio);
    }
    // Locked again after the hook, so an answer() or fail() made inside onCall already decides
    // this call.
    std::lock_guard lock(mutex_);
    if (fails_) {
        throw std::runtime_error("diarization failed");
    }
    return turns_;
}

void ScriptedDiarizer::answer(std::vector<SpeakerTurn> turns) {
    std::lock_guard lock(mutex_);
    turns_ = std::move(turns);
}

void ScriptedDiarizer::fail() {
    std::lock_guard lock(mutex_);
    // Nothing clears the flag: every later call throws, even after a new answer().
    fails_ = true;
}

std::size_t ScriptedDiarizer::calls() const {
    std::lock_guard lock(mutex_);
    return calls_;
}

SpeechInference ScriptedRecognizer::inference() {
    // The function keeps a bare pointer to this recognizer, which must therefore outlive whatever
    // holds the function.
    return [this](const std::vector<float>& samples) {
        std::function<Transcription(const std::vector<float>&)> heard;
        {
            std::unique_lock lock(mutex_);
            // Recorded before the wait, so waitForRequests() and sampleCounts() also see a request
            // that is still held.
            heard_.push_back(samples);
            changed_.notify_all();
            // Returns at once unless hold() is in force. When the time runs out the request goes
            // on and is answered as usual.
            changed_.wait_for(lock, patience, [&] { return !holding_; });
            heard = hear;
        }
        if (heard) {
            return heard(samples);
        }
        return Transcription{.text = "heard " + std::to_string(samples.size()), .words = {}};
    };
}

void ScriptedRecognizer::hold() {
    std::lock_guard lock(mutex_);
    holding_ = true;
}

void ScriptedRecognizer::release() {
    std::lock_guard lock(mutex_);
    holding_ = false;
    // Held requests and waitForRequests() share one condition variable, so all of them must be
    // woken, not just one.
    changed_.notify_all();
}

bool ScriptedRecognizer::waitForRequests(std::size_t count) {
    std::unique_lock lock(mutex_);
    // Counts from construction, not from the last call: after two requests, waiting for 3 needs
    // one more.
    return changed_.wait_for(lock, patience, [&] { return heard_.size() >= count; });
}

std::vector<std::size_t> ScriptedRecognizer::sampleCounts() const {
    std::lock_guard lock(mutex_);
    std::vector<std::size_t> counts;
    for (const auto& samples : heard_) {
        counts.push_back(samples.size());
    }
    return counts;
}

std::vector<float> ScriptedRecognizer::loudestSamples() const {
    std::lock_guard lock(mutex_);
    std::vector<float> loudest;
    for (const auto& samples : heard_) {
        // An empty utterance has no largest element to dereference, so it counts as 0. The sign
        // matters: -0.9 and 0.2 give 0.2.
        loudest.push_back(samples.empty() ? 0.0f : *std::ranges::max_element(samples));
    }
    return loudest;
}

TranscriberTest::TranscriberTest()
    : store(std::make_shared<Store>(folder.path() / "Support")),
      speech(std::make_shared<SpeechEngine>(recognizer.inference())) {}

TranscriberTest::~TranscriberTest() {
    // The release comes first, or a request still held could stay blocked for up to ten seconds
    // while the transcriber goes away.
    recognizer.release();
    transcriber_.reset();
}

Meeting TranscriberTest::addMeeting(const std::vector<float>& you, const std::vector<float>& others,
                                    bool closed, double startedAt) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.startedAt = platform::Date::fromSecondsSince1970(startedAt);
    meeting.title = "Call";
    meeting.state = closed ? Meeting::State::processing : Meeting::State::recording;
    // A folder for each id keeps the equally named files of several meetings apart.
    const auto folderOf = folder.path() / meeting.id.uuidString();
    std::filesystem::create_directories(folderOf);
    meeting.you.audioURL = folderOf / "you.wav";
    meeting.others.audioURL = folderOf / "others.wav";
    writeWav(meeting.you.audioURL, you);
    writeWav(meeting.others.audioURL, others);
    meeting.you.processedThroughFrame = 0;
    meeting.others.processedThroughFrame = 0;
    if (closed) {
        meeting.endedAt = meeting.startedAt.addingSeconds(60);
        meeting.you.savedThroughFrame = static_cast<std::int64_t>(you.size());
        meeting.others.savedThroughFrame = static_cast<std::int64_t>(others.size());
    }
    // Inserted last, so a transcriber that finds the row also finds both files written.
    store->insert(meeting);
    return meeting;
}

void TranscriberTest::setLive(const std::optional<Meeting>& meeting) {
    std::lock_guard lock(mutex_);
    live_ = meeting;
}

SavedAudioTranscriber& TranscriberTest::transcriber() {
    if (!transcriber_) {
        MeetingTranscriber::Context context;
        context.store = store;
        context.speech = speech;
        context.diarizer = diarizer;
        context.liveHead = [this]() -> std::optional<SavedMeetingAudio> {
            std::function<void()> hook;
            std::optional<Meeting> live;
            {
                std::lock_guard lock(mutex_);
                ++liveHeadCalls_;
                hook = onLiveHead;
                // Copied before the hook runs: a setLive() made inside the hook counts from the
                // next call on, while the frame counts below are read from the files after it.
                live = live_;
            }
            if (hook) {
                hook();
            }
            if (!live) {
                return std::nullopt;
            }
            return SavedMeetingAudio{*live, WavWriter::pcmFrames(live->you.audioURL),
                                     WavWriter::pcmFrames(live->others.audioURL), false};
        };
        context.publish = [this](const LiveUpdate& update) {
            std::lock_guard lock(mutex_);
            published_.push_back(update);
        };
        transcriber_ = std::make_unique<SavedAudioTranscriber>(std::move(context), [] {
            // The detector returns the frame's first sample as its score, so test audio of 0.5 is
            // speech and 0 is quiet. It needs a frame with at least one sample.
            return std::make_shared<Segmenter>(SavedAudioTranscriber::minimumSilence,
                                               SavedAudioTranscriber::maximumUtterance,
                                               Segmenter::defaultContextFrames,
                                               [](const std::vector<float>& frame) { return frame.front(); });
        });
    }
    return *transcriber_;
}

void TranscriberTest::wake() {
    transcriber().start();
    transcriber().wake();
}

std::optional<Meeting> TranscriberTest::stored(const platform::UUID& id) const {
    return store->meetingRecord(id);
}

std::vector<Segment> TranscriberTest::segments(const platform::UUID& id) const {
    const auto whole = store->meeting(id);
    return whole ? whole->segments : std::vector<Segment>{};
}

std::vector<LiveUpdate> TranscriberTest::published() const {
    std::lock_guard lock(mutex_);
    return published_;
}

std::size_t TranscriberTest::liveHeadCalls() const {
    std::lock_guard lock(mutex_);
    return liveHeadCalls_;
}

bool TranscriberTest::waitUntilFinished(const platform::UUID& id) const {
    // The update follows the store's write.
    return waitUntil([&] {
        // Searches a copy of the whole list, so an update published before the wait began counts
        // too.
        for (const auto& update : published()) {
            const auto* state = std::get_if<LiveUpdate::State>(&update.value);
            const auto* failure = std::get_if<LiveUpdate::TranscriptionFailed>(&update.value);
            if ((state && state->meetingID == id && state->state == Meeting::State::ready) ||
                (failure && failure->meetingID == id)) {
                return true;
            }
        }
        return false;
    });
}

bool TranscriberTest::waitUntil(const std::function<bool()>& done) const {
    // The full name is needed, since a plain waitUntil here would find this member function.
    return tamsel::testing::waitUntil(done, patience, std::chrono::milliseconds(1));
}

std::vector<float> constant(std::size_t frames, float value) {
    return std::vector<float>(frames, value);
}

std::vector<float> speechRuns(const std::vector<std::size_t>& runs) {
    std::vector<float> samples;
    for (std::size_t index = 0; index < runs.size(); ++index) {
        // Even positions are speech: {3, 2, 1} gives three samples of 0.5, two of 0 and one of
        // 0.5. A first length of 0 starts with quiet.
        samples.insert(samples.end(), runs[index], index % 2 == 0 ? 0.5f : 0.0f);
    }
    return samples;
}

} // namespace tamsel::testing
