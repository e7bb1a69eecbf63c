// The channel loops: where each chunk lands on the meeting's timeline, the silence and capture gaps
// for what is missing, the transcriber's wakes and the microphone's level, and how channels fail.
#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Core/Model/Decibels.h"
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Support/WaitUntil.h"

#include <algorithm>
#include <chrono>
#include <future>
#include <thread>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Channel = Segment::Channel;
using Gap = Meeting::CaptureGap;
using Status = MeetingCaptureStatus;

// Shared steps for the channel tests. A test feeds hand-made chunks to the fake microphone, waits
// with youFramesReach until the loop has written them, then compares gaps, file bytes and live
// updates. In runChunk the second argument is where the run begins on the meeting's timeline and
// the third is the chunk's offset inside the run, so a chunk belongs at their sum. tone gives
// constant samples, 0.25 unless told otherwise, so one sample is enough to tell audio from
// silence.
class MeetingRecorderChannelTest : public RecorderTest {
protected:
    // A recording without system audio, so only the microphone's loop runs.
    platform::UUID startMicOnly() {
        // A refused permission for system audio does not make start throw: the meeting goes on
        // with the microphone alone. This must be set before start, which is when the channel is
        // opened.
        systemAudio->failStarts(std::make_exception_ptr(PermissionRequired(Permission::systemAudio)));
        return recorder().start("Call", "");
    }

    // Waits for the exact frame count, silence included. A loop that writes too much goes past the
    // number and fails the wait, so this checks the placement as well as synchronising with the
    // loop's thread.
    bool youFramesReach(std::int64_t frames) {
        return eventually([&] {
            const auto head = transcriber()->liveHead();
            return head && head->youFrames == frames;
        });
    }

    // The range is half open: from 7999 to 8001 gives two samples, 7999 and 8000. Tests use such
    // pairs to look at both sides of a boundary.
    std::vector<float> savedYou(const platform::UUID& id, std::int64_t from, std::int64_t to) {
        return WavWriter::readPCM16(youFile(id), from, to);
    }
};

TEST_F(MeetingRecorderChannelTest, AFirstChunkHalfASecondInOpensWithSilenceAndAGap) {
    LiveLog live(recorder().live());
    const auto id = startMicOnly();
    // The run begins at frame 8000 and the file is empty, so 8000 frames of silence come first and
    // then the 1600 samples: 9600 in all.
    microphone->feed(runChunk(1, 8000, 0, tone(1600)));
    ASSERT_TRUE(youFramesReach(9600));
    // One wake for the silence, one for the samples.
    EXPECT_TRUE(eventually([&] { return transcriber()->wakes == 2; }));
    EXPECT_EQ(gaps(id, Channel::you), (std::vector<Gap>{{id, Channel::you, 0, 8000, "callbacks absent"}}));
    // Three updates: the recording state, the notice that only the microphone records, and one
    // level. The silence gives no level of its own, or there would be four.
    ASSERT_TRUE(live.waitUntil([](const auto& updates) { return updates.size() == 3; }));
    EXPECT_EQ(live.only<LiveUpdate::Level>(), std::vector<LiveUpdate::Level>{{decibels(tone(1600))}});

    // The run goes on where it left off.
    microphone->feed(runChunk(1, 8000, 1600, tone(1600, -0.5f)));
    ASSERT_TRUE(youFramesReach(11200));
    recorder().stop();
    EXPECT_EQ(gaps(id, Channel::you).size(), 1u);
    // A saved file is a 44-byte header followed by two bytes a frame, here 44 + 22400 = 22444
    // bytes.
    EXPECT_EQ(fileSize(youFile(id)), 44u + 2 * 11200);
    EXPECT_EQ(savedYou(id, 7999, 8001), (std::vector<float>{0.0f, 0.25f}));
    EXPECT_EQ(savedYou(id, 9599, 9601), (std::vector<float>{0.25f, -0.5f}));
    EXPECT_EQ(meeting(id).you.savedThroughFrame, 11200);
}

// A chunk of the same run against a file that holds 9600 frames.
struct PlacementCase {
    const char* name;
    // Offset within the run. The test's run begins at frame 0, so this is also the frame on the
    // meeting's timeline.
    std::int64_t position;
    std::size_t samples;
    // Frames the chunk reports as lost, counted from its position. They become silence and a
    // "capture overflow" gap.
    std::int64_t missingFrames;
    // Source frames the chunk reports as dropped without a known length on the timeline: they
    // leave a gap of zero length that marks the place and adds no silence.
    std::int64_t droppedSourceFrames;
    // Start, end and reason of each gap; the meeting and channel are filled in by the test.
    std::vector<std::tuple<std::int64_t, std::int64_t, std::string>> gaps;
    std::int64_t framesAfter;
    // Wakes caused by the chunk itself, one for each write of silence or samples. The wake that
    // stopping adds is not counted here.
    int wakes;
    // Level updates caused by the chunk: one if its samples are written, none if only silence is
    // written or nothing at all.
    std::size_t levels;
};

TEST_F(MeetingRecorderChannelTest, EachChunkIsPlacedAgainstWhatTheFileHolds) {
    // Three cases traced. Position 9000 with 1600 samples ends at 10600, so the first 600 are
    // already in the file and the last 1000 are appended. With 1600 missing frames at 9600, the
    // samples lie inside the lost stretch, so silence to 11200 replaces them and no level is sent.
    // Position 11200 lies 1600 past the file's end: silence and samples are two writes, hence two
    // wakes.
    const std::vector<PlacementCase> cases{
        {"overlapping its start: the rest is appended", 9000, 1600, 0, 0, {}, 10600, 1, 1},
        {"wholly inside: nothing", 8000, 1600, 0, 0, {}, 9600, 0, 0},
        {"a loss record", 9600, 0, 3200, 0, {{9600, 12800, "capture overflow"}}, 12800, 1, 0},
        {"dropped source frames alone",
         9600,
         1600,
         0,
         5,
         {{9600, 9600, "capture discontinuity"}},
         11200,
         1,
         1},
        {"missing frames win over dropped ones",
         9600,
         1600,
         1600,
         5,
         {{9600, 11200, "capture overflow"}},
         11200,
         1,
         0},
        {"after a gap of its run", 11200, 1600, 0, 0, {{9600, 11200, "callbacks absent"}}, 12800, 2, 1},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        // A new log for each case, so that the level count below starts from zero.
        LiveLog live(recorder().live());
        const auto id = startMicOnly();
        // Still from the earlier cases: the recorder keeps its transcriber.
        const int earlierWakes = transcriber()->wakes;
        microphone->feed(runChunk(1, 0, 0, tone(9600)));
        ASSERT_TRUE(youFramesReach(9600));
        // The frame count can be seen before the wake has been counted. Without this wait, the
        // wake for the first chunk could be taken for one of the tested chunk's.
        ASSERT_TRUE(eventually([&] { return transcriber()->wakes == earlierWakes + 1; }));
        const int wakesBefore = transcriber()->wakes;
        microphone->feed(runChunk(1, 0, example.position, tone(example.samples), example.missingFrames,
                                  example.droppedSourceFrames));
        // For the chunk wholly inside the file this holds before the chunk is even handled; there
        // it is the stop below that makes sure the loop has dealt with it.
        ASSERT_TRUE(youFramesReach(example.framesAfter));
        // Stopping lets the loop write everything still queued, then wakes the transcriber once more.
        recorder().stop();
        EXPECT_EQ(transcriber()->wakes - wakesBefore, example.wakes + 1);
        std::vector<Gap> expected;
        for (const auto& [from, to, reason] : example.gaps) {
            expected.push_back({id, Channel::you, from, to, reason});
        }
        EXPECT_EQ(gaps(id, Channel::you), expected);
        EXPECT_EQ(fileSize(youFile(id)), 44u + 2 * static_cast<std::uintmax_t>(example.framesAfter));
        ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
        // The extra one is the level of the 9600 frames fed first. The wait for the processing
        // state comes before this, so that no level is still on its way.
        EXPECT_EQ(live.only<LiveUpdate::Level>().size(), 1 + example.levels);
    }
}

TEST_F(MeetingRecorderChannelTest, PendingReasonsNameTheNextGapAndOlderRunsAreIgnored) {
    const auto id = startMicOnly();
    // Fills the file to 36000. The second run begins at 40000, which leaves 4000 frames for the
    // route change to explain.
    microphone->feed(runChunk(1, 0, 0, tone(36000)));
    // A new run after a route change, whose first chunk also reports a loss: two gaps, and its samples
    // lie in the second.
    microphone->feed(AudioEvent::routeChanged("USB headset"));
    // The gap before the run, 36000 to 40000, takes the pending reason; the loss the chunk
    // reports, 40000 to 41600, takes its own. They stay two rows although they touch.
    microphone->feed(runChunk(2, 40000, 0, tone(1600), 1600));
    ASSERT_TRUE(youFramesReach(41600));
    // A drop is pending; the next chunk follows on without a gap and clears it.
    microphone->feed(AudioEvent::dropped(480));
    microphone->feed(runChunk(2, 40000, 1600, tone(1600)));
    ASSERT_TRUE(youFramesReach(43200));
    // A drop is pending, and the next chunk starts further on.
    microphone->feed(AudioEvent::dropped(480));
    // Frame 44800 against a file of 43200: the gap is the whole 1600 frames between them. The 480
    // frames the event reports only supply the reason, not the length.
    microphone->feed(runChunk(2, 40000, 4800, tone(1600)));
    ASSERT_TRUE(youFramesReach(46400));
    // A late chunk of the earlier run changes nothing.
    microphone->feed(runChunk(1, 0, 60000, tone(1600)));
    // An empty chunk clears a pending reason too.
    microphone->feed(AudioEvent::routeChanged("Built-in"));
    // It lies at 46400, the file's end, and writes nothing. The next chunk, at 48000, therefore
    // opens a gap called "callbacks absent" and not "route changed".
    microphone->feed(runChunk(2, 40000, 6400, {}));
    microphone->feed(runChunk(2, 40000, 8000, tone(1600)));
    ASSERT_TRUE(youFramesReach(49600));
    recorder().stop();

    EXPECT_EQ(gaps(id, Channel::you), (std::vector<Gap>{
                                          {id, Channel::you, 36000, 40000, "route changed"},
                                          {id, Channel::you, 40000, 41600, "capture overflow"},
                                          {id, Channel::you, 43200, 44800, "capture overflow"},
                                          {id, Channel::you, 46400, 48000, "callbacks absent"},
                                      }));
    EXPECT_EQ(fileSize(youFile(id)), 44u + 2 * 49600);
    // Frame 41599 is silence because the samples of the chunk that reported the loss were not
    // written; 41600 is the first sample of the chunk after it.
    EXPECT_EQ(savedYou(id, 41599, 41601), (std::vector<float>{0.0f, 0.25f}));
}

TEST_F(MeetingRecorderChannelTest, ChunksWithoutARunArePlacedOnlyAtTheStartOfTheFile) {
    const auto id = startMicOnly();
    // Only this chunk's position counts, as the file is still empty: 16000 frames of silence and
    // 1600 samples make 17600. The next two are simply appended, whether they claim 90000 or 0,
    // giving 20800.
    microphone->feed(plainChunk(16000, tone(1600)));
    microphone->feed(plainChunk(90000, tone(1600)));
    microphone->feed(plainChunk(0, tone(1600)));
    ASSERT_TRUE(youFramesReach(20800));
    recorder().stop();
    EXPECT_EQ(gaps(id, Channel::you), (std::vector<Gap>{{id, Channel::you, 0, 16000, "callbacks absent"}}));
}

TEST_F(MeetingRecorderChannelTest, FramesFromBeforeTheRecordingsStartAreDropped) {
    LiveLog live(recorder().live());
    const auto id = startMicOnly();
    // A shared microphone's run began 800 frames before the recording: a chunk wholly before its
    // start, then one across it.
    microphone->feed(runChunk(1, -2400, 0, tone(1600, 0.125f)));
    std::vector<float> across = tone(800, 0.25f);
    across.resize(1600, -0.5f);
    // Covers -800 to 800. The first 800 samples, at 0.25, fall before the start and are cut; the
    // 800 at -0.5 become frames 0 to 799.
    microphone->feed(runChunk(1, -2400, 1600, across));
    ASSERT_TRUE(youFramesReach(800));
    microphone->feed(runChunk(1, -2400, 3200, tone(1600)));
    ASSERT_TRUE(youFramesReach(2400));
    recorder().stop();
    EXPECT_TRUE(gaps(id, Channel::you).empty());
    EXPECT_EQ(savedYou(id, 0, 1), (std::vector<float>{-0.5f}));
    EXPECT_EQ(savedYou(id, 799, 801), (std::vector<float>{-0.5f, 0.25f}));
    EXPECT_EQ(meeting(id).you.savedThroughFrame, 2400);
    // A run may begin before the recording without that being an error. A negative offset inside a
    // run is one, as the write failure test shows.
    EXPECT_TRUE(live.only<LiveUpdate::TranscriptionFailed>().empty());
    EXPECT_EQ(meeting(id).transcriptionError, std::nullopt);

    const auto plain = startMicOnly();
    microphone->feed(plainChunk(-3200, tone(1600, 0.125f)));
    microphone->feed(plainChunk(-800, tone(1600, 0.25f)));
    // The file holds 800 frames by now, so this chunk goes straight after them, at 800 and not at
    // 1600, and leaves no silence between.
    microphone->feed(plainChunk(1600, tone(1600, -0.5f)));
    ASSERT_TRUE(youFramesReach(2400));
    recorder().stop();
    EXPECT_EQ(savedYou(plain, 0, 801), [] {
        std::vector<float> expected(800, 0.25f);
        expected.push_back(-0.5f);
        return expected;
    }());
    EXPECT_EQ(meeting(plain).transcriptionError, std::nullopt);
}

TEST_F(MeetingRecorderChannelTest, InterruptionsAndResumptionsGiveTheCaptureStatus) {
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");
    // The call audio's stream exists only once the recording has started, so it is fetched after
    // start.
    const auto others = systemAudio->last();
    microphone->feed(AudioEvent::interrupted("The input went away."));
    microphone->feed(AudioEvent::interrupted("The input went away."));
    // Each channel has its own loop, so the order of their reports is fixed only by waiting for
    // one warning before feeding the next. A repeated interruption is announced again, which is
    // why two are expected.
    ASSERT_TRUE(eventually([&] { return live.only<LiveUpdate::CaptureWarning>().size() == 2; }));
    others->feed(AudioEvent::interrupted("System audio is unavailable."));
    ASSERT_TRUE(eventually([&] { return live.only<LiveUpdate::CaptureWarning>().size() == 3; }));
    microphone->feed(AudioEvent::resumed());
    ASSERT_TRUE(eventually([&] { return live.only<LiveUpdate::CaptureWarning>().size() == 4; }));
    EXPECT_EQ(recorder().captureStatus(), Status::micOnly);
    others->feed(AudioEvent::resumed());
    ASSERT_TRUE(eventually([&] { return live.only<LiveUpdate::CaptureWarning>().size() == 5; }));

    EXPECT_EQ(live.only<LiveUpdate::CaptureWarning>(), (std::vector<LiveUpdate::CaptureWarning>{
                                                           {id, Status::callAudioOnly},
                                                           {id, Status::callAudioOnly},
                                                           {id, Status::noAudio},
                                                           {id, Status::micOnly},
                                                           {id, std::nullopt},
                                                       }));
    // No status means both channels are delivering audio.
    EXPECT_EQ(recorder().captureStatus(), std::nullopt);

    // While the recording is being stopped, reports change nothing.
    microphone->stopGate.close();
    auto stopping = std::async(std::launch::async, [&] { recorder().stop(); });
    ASSERT_TRUE(microphone->stopGate.waitUntilHeld());
    microphone->feed(AudioEvent::interrupted("The input went away."));
    microphone->stopGate.open();
    // Waits for the stop to finish and rethrows anything it threw, so the checks after it see the
    // final state.
    stopping.get();
    EXPECT_EQ(live.only<LiveUpdate::CaptureWarning>().size(), 5u);
    EXPECT_EQ(recorder().captureStatus(), std::nullopt);
}

TEST_F(MeetingRecorderChannelTest, AMicrophoneWithoutCallAudioCountsAsNoAudio) {
    LiveLog live(recorder().live());
    const auto id = startMicOnly();
    // The same interruption gives callAudioOnly when system audio is recorded too; here nothing
    // else is left.
    microphone->feed(AudioEvent::interrupted("The input went away."));
    ASSERT_TRUE(live.waitFor(LiveUpdate::captureWarning(id, Status::noAudio)));
}

TEST_F(MeetingRecorderChannelTest, AMicrophoneThatEndsLeavesTheCallAudioRecording) {
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");
    // An end without an error is still unexpected during a recording, and is stored as a capture
    // error. The text names the channel first and then the cause.
    microphone->end();
    ASSERT_TRUE(live.waitFor(LiveUpdate::captureWarning(id, Status::callAudioOnly)));
    EXPECT_EQ(meeting(id).captureError, "Microphone stopped. Audio capture ended unexpectedly.");
    EXPECT_EQ(recorder().activeMeetingID(), id);

    // The call audio failing as well ends the recording; the capture error is the last failure's.
    systemAudio->last()->end(std::make_exception_ptr(CaptureStreamError::bufferOverflow()));
    ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
    EXPECT_EQ(meeting(id).captureError,
              "Call audio stopped. Audio capture buffer overflowed; some audio could not be delivered.");
}

TEST_F(MeetingRecorderChannelTest, AMicrophoneThatEndsWithoutCallAudioEndsTheRecording) {
    LiveLog live(recorder().live());
    const auto id = startMicOnly();
    microphone->end();
    ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
    // The order matters to listeners: the warning that no audio is left comes first, then the end
    // of capture, and the processing state last.
    EXPECT_EQ(live.withoutLevels(), (std::vector<LiveUpdate>{
                                        LiveUpdate::state(id, Meeting::State::recording),
                                        LiveUpdate::micOnly(),
                                        LiveUpdate::captureWarning(id, Status::noAudio),
                                        LiveUpdate::captureEnded(id),
                                        LiveUpdate::state(id, Meeting::State::processing),
                                    }));
    EXPECT_EQ(meeting(id).captureError, "Microphone stopped. Audio capture ended unexpectedly.");
}

TEST_F(MeetingRecorderChannelTest, CallAudioThatFailsLeavesTheMicrophoneRecording) {
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");
    systemAudio->last()->end(std::make_exception_ptr(CaptureStreamError::metadataOverflow()));
    ASSERT_TRUE(live.waitFor(LiveUpdate::captureWarning(id, Status::micOnly)));
    EXPECT_EQ(meeting(id).captureError,
              "Call audio stopped. Audio capture discontinuity metadata overflowed.");
    EXPECT_EQ(recorder().activeMeetingID(), id);
}

TEST_F(MeetingRecorderChannelTest, AWriteFailureFailsTranscriptionOnceAndStops) {
    struct FailureCase {
        const char* name;
        AudioEvent chunk;
        std::string message;
    };
    const std::vector<FailureCase> cases{
        // Silence up to the chunk fits the file's limit; the chunk itself does not.
        {"past the file's limit", runChunk(1, 0, WavWriter::maximumFrames - 800, tone(1600)),
         "Invalid saved PCM range"},
        {"a run with a negative frame offset", runChunk(1, 0, -1, tone(1600)),
         "Audio capture timing exceeded its supported range."},
    };
    for (const auto& example : cases) {
        SCOPED_TRACE(example.name);
        LiveLog live(recorder().live());
        const auto id = startMicOnly();
        microphone->feed(example.chunk);
        ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
        // The failure is announced after the state, while the recording is still being torn down.
        ASSERT_TRUE(live.waitFor(LiveUpdate::transcriptionFailed(id, example.message)));
        EXPECT_EQ(live.only<LiveUpdate::TranscriptionFailed>(),
                  (std::vector<LiveUpdate::TranscriptionFailed>{{id, example.message}}));
        const Meeting row = meeting(id);
        EXPECT_EQ(row.transcriptionError, example.message);
        // A failed write counts as a transcription error. The capture error is kept for channels
        // that stop delivering.
        EXPECT_EQ(row.captureError, std::nullopt);
        // Stop waits for a teardown still under way (handing back its failure, already checked), so the
        // next case's start is not refused.
        try {
            recorder().stop();
        } catch (const std::exception&) {
        }
        // The first case leaves a file of nearly the maximum length, so it is not kept for the
        // rest of the test.
        std::filesystem::remove(youFile(id));
    }
}

TEST_F(MeetingRecorderChannelTest, AWriteFailureOnAFullDiskEndsTheRecordingAndTheNextStopStoresItsEnd) {
    platform::LogCapture log;
    LiveLog live(recorder().live());
    const auto id = startMicOnly();
    microphone->feed(runChunk(1, 0, 0, tone(1600)));
    ASSERT_TRUE(youFramesReach(1600));
    // The disk is full: the store takes neither the next gap nor the end of the recording.
    store->write([](Database& database) {
        // The second trigger fires only for updates that set the state, so the meeting row stays
        // at recording while the rest of the store works as usual.
        for (const char* trigger : {"CREATE TRIGGER full_gaps BEFORE INSERT ON capture_gap "
                                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END",
                                    "CREATE TRIGGER full_meetings BEFORE UPDATE OF state ON meeting "
                                    "BEGIN SELECT RAISE(ABORT, 'database or disk is full'); END"}) {
            database.execute(trigger);
        }
    });
    // Frame 3200 against a file of 1600 needs a gap row, and the store refuses it. Neither the
    // silence nor the samples stay in the file, which ends at 1600.
    microphone->feed(runChunk(1, 0, 3200, tone(1600)));
    // The capture ends, but its end is told only once stored.
    ASSERT_TRUE(eventually([&] { return !recorder().activeMeetingID(); }));
    ASSERT_TRUE(live.waitUntil([](const std::vector<LiveUpdate>& updates) {
        return std::ranges::any_of(updates, [](const LiveUpdate& update) {
            return std::holds_alternative<LiveUpdate::TranscriptionFailed>(update.value);
        });
    }));
    const auto failures = live.only<LiveUpdate::TranscriptionFailed>();
    ASSERT_FALSE(failures.empty());
    // The first failure is the one that ended the recording. It is the text the log line and the
    // stored row must carry later.
    const std::string failure = failures.front().message;
    EXPECT_NE(failure.find("database or disk is full"), std::string::npos) << failure;
    EXPECT_EQ(recorder().activeMeetingID(), std::nullopt);
    EXPECT_EQ(meeting(id).state, Meeting::State::recording);
    // The recording's end, which the store refused, is kept before the recorder is idle again.
    const auto logged = [&](const std::string& start) {
        const auto messages = log.messages();
        return std::any_of(messages.begin(), messages.end(),
                           [&](const std::string& message) { return message.rfind(start, 0) == 0; });
    };
    // The recording already counts as inactive before its end is tried and refused, so the log
    // line needs a wait of its own.
    ASSERT_TRUE(tamsel::testing::waitUntil(
        [&] { return logged("meeting " + id.uuidString() + " end not stored: "); }));
    EXPECT_TRUE(logged("meeting " + id.uuidString() + " recording failed: " + failure));

    // Space again: Stop closes the meeting with what was written and the failure.
    store->write([](Database& database) {
        database.execute("DROP TRIGGER full_gaps");
        database.execute("DROP TRIGGER full_meetings");
    });
    // No recording is active any more; this stop retries the end that was kept.
    recorder().stop();
    const Meeting row = meeting(id);
    EXPECT_EQ(row.state, Meeting::State::processing);
    EXPECT_EQ(row.transcriptionError, failure);
    EXPECT_EQ(row.you.savedThroughFrame, 1600);
    EXPECT_EQ(fileSize(youFile(id)), 44u + 2 * 1600);
    EXPECT_TRUE(live.waitFor(LiveUpdate::captureEnded(id)));
    // Nothing is left to store.
    recorder().stop();
}

TEST_F(MeetingRecorderChannelTest, AMeetingWhoseTranscriptionFailsStaysRecordingUntilStop) {
    // The real transcriber without a speech engine: the first utterance fails it.
    environment.makeTranscriber =
        [](MeetingTranscriber::Context context) -> std::shared_ptr<MeetingTranscriber> {
        // Each frame's first sample serves as its speech probability, so a tone at 0.5 is speech
        // and one at 0.0 is silence.
        return std::make_shared<SavedAudioTranscriber>(std::move(context), [] {
            return std::make_shared<Segmenter>(SavedAudioTranscriber::minimumSilence,
                                               SavedAudioTranscriber::maximumUtterance,
                                               Segmenter::defaultContextFrames,
                                               [](const std::vector<float>& frame) { return frame.front(); });
        });
    };
    LiveLog live(recorder().live());
    const auto id = startMicOnly();
    microphone->feed(runChunk(1, 0, 0, tone(8192, 0.5f)));
    // The long silence closes the utterance that the first chunk opened, and only a closed
    // utterance goes to the speech engine, which is missing here.
    microphone->feed(runChunk(1, 0, 8192, tone(16384, 0.0f)));
    ASSERT_TRUE(live.waitUntil([](const auto& updates) {
        return std::ranges::any_of(updates, [](const LiveUpdate& update) {
            return std::holds_alternative<LiveUpdate::TranscriptionFailed>(update.value);
        });
    }));
    // Unlike a failed write, a failed transcription only stores its error: the state and the end
    // time are untouched, because the audio is still being saved.
    const Meeting failed = meeting(id);
    EXPECT_TRUE(failed.transcriptionError);
    EXPECT_EQ(failed.state, Meeting::State::recording);
    EXPECT_EQ(failed.endedAt, std::nullopt);
    // Capture goes on.
    microphone->feed(runChunk(1, 0, 24576, tone(1600)));
    // 24576 + 1600 = 26176 frames in the file prove that the microphone's loop outlived the
    // transcriber's failure.
    ASSERT_TRUE(eventually([&] { return fileSize(youFile(id)) == 44u + 2 * 26176; }));
    EXPECT_EQ(meeting(id).state, Meeting::State::recording);
    EXPECT_EQ(recorder().activeMeetingID(), id);

    // Stopped, it waits with its error for a retry.
    recorder().stop();
    const Meeting stopped = meeting(id);
    EXPECT_EQ(stopped.state, Meeting::State::processing);
    // Stopping must keep the earlier error and not clear or replace it, since it is what the
    // meeting waits with.
    EXPECT_EQ(stopped.transcriptionError, failed.transcriptionError);
    EXPECT_EQ(stopped.you.savedThroughFrame, 26176);
}

} // namespace
} // namespace tamsel::testing
