// Stopping: both sources ended, failed channels made as long as the recording, the files finished,
// the saved counts stored, and one finishing however many callers stop.
#include "Core/Store/Store.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Support/WaitingThread.h"

#include <future>
#include <thread>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Channel = Segment::Channel;
using Gap = Meeting::CaptureGap;

class MeetingRecorderStopTest : public RecorderTest {
protected:
    // Polls, because feed() only queues a chunk and the recorder takes it from the stream later.
    // Both counts must match exactly, so the wait also runs out when a channel has moved past the
    // expected frame. Call it after start(), as transcriber() is null until the recorder has made
    // one.
    bool framesReach(std::int64_t you, std::int64_t others) {
        return eventually([&] {
            const auto head = transcriber()->liveHead();
            return head && head->youFrames == you && head->othersFrames == others;
        });
    }
};

TEST_F(MeetingRecorderStopTest, AnIdleRecorderHasNothingToStop) {
    LiveLog live(recorder().live());
    recorder().stop();
    recorder().stop();
    // There is no event to wait for when nothing should happen, so this gives a stray update time
    // to reach the log's reader thread.
    std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(live.updates().empty());
    EXPECT_TRUE(keepAwake->reasons().empty());
}

TEST_F(MeetingRecorderStopTest, AFailedChannelIsFilledWithSilenceUpToTheEnd) {
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");
    const auto others = systemAudio->last();
    others->feed(runChunk(1, 0, 0, tone(16000)));
    ASSERT_TRUE(framesReach(0, 16000));
    others->end(std::make_exception_ptr(std::runtime_error("The tap went away.")));
    // Waiting for the warning fixes the order: the microphone's audio arrives only after the
    // recorder has noticed the loss of the other channel.
    ASSERT_TRUE(live.waitFor(LiveUpdate::captureWarning(id, MeetingCaptureStatus::micOnly)));
    microphone->feed(runChunk(2, 0, 0, tone(48000)));
    ASSERT_TRUE(framesReach(48000, 16000));
    // Lets the wake count settle at 2, so the 3 expected below can only come from one more wake
    // while stopping.
    ASSERT_TRUE(eventually([&] { return transcriber()->wakes == 2; }));

    // The clock decides where the failed channel ends: others has 16000 real frames and gets 34000
    // of silence up to 50000. The microphone did not fail, so it keeps its 48000 frames and has no
    // gap.
    advanceTo(50000);
    recorder().stop();
    EXPECT_EQ(gaps(id, Channel::others),
              (std::vector<Gap>{{id, Channel::others, 16000, 50000, "channel stopped"}}));
    EXPECT_TRUE(gaps(id, Channel::you).empty());
    const Meeting row = meeting(id);
    EXPECT_EQ(row.state, Meeting::State::processing);
    EXPECT_TRUE(row.endedAt);
    EXPECT_EQ(row.you.savedThroughFrame, 48000);
    EXPECT_EQ(row.others.savedThroughFrame, 50000);
    EXPECT_EQ(row.captureError, "Call audio stopped. The tap went away.");
    EXPECT_EQ(WavWriter::pcmFrames(othersFile(id)), 50000);
    // The end frame is exclusive, so this reads frames 15999 and 16000: the last sample of the
    // tone and the first of the silence.
    EXPECT_EQ(WavWriter::readPCM16(othersFile(id), 15999, 16001), (std::vector<float>{0.25f, 0.0f}));
    EXPECT_EQ(transcriber()->wakes, 3);

    // The log's reader thread may still be behind when stop() returns, so wait for the last update
    // before looking at the order.
    ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
    const auto updates = live.withoutLevels();
    // Must be fatal: with fewer than two updates the index size() - 2 below would wrap around.
    ASSERT_GE(updates.size(), 2u);
    EXPECT_EQ(updates[updates.size() - 2], LiveUpdate::captureEnded(id));
    EXPECT_EQ(updates.back(), LiveUpdate::state(id, Meeting::State::processing));
    EXPECT_EQ(keepAwake->heldCount(), 0u);
}

TEST_F(MeetingRecorderStopTest, BothFailedChannelsEndOnTheSameFrame) {
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");
    microphone->feed(runChunk(1, 0, 0, tone(8000)));
    systemAudio->last()->feed(runChunk(2, 0, 0, tone(4000)));
    ASSERT_TRUE(framesReach(8000, 4000));
    // The clock has to move before either source ends, so that both are filled to frame 10000:
    // 2000 frames for you and 6000 for others.
    advanceTo(10000);
    microphone->end();
    systemAudio->last()->end();
    // Nobody calls stop() here; the recording finishes by itself once both sources have ended.
    ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));

    EXPECT_EQ(gaps(id, Channel::you), (std::vector<Gap>{{id, Channel::you, 8000, 10000, "channel stopped"}}));
    EXPECT_EQ(gaps(id, Channel::others),
              (std::vector<Gap>{{id, Channel::others, 4000, 10000, "channel stopped"}}));
    EXPECT_EQ(meeting(id).you.savedThroughFrame, 10000);
    EXPECT_EQ(meeting(id).others.savedThroughFrame, 10000);
}

TEST_F(MeetingRecorderStopTest, WithoutFailuresTheCountsAreWhatWasWritten) {
    const auto id = recorder().start("Call", "");
    microphone->feed(runChunk(1, 0, 0, tone(3200)));
    systemAudio->last()->feed(runChunk(2, 0, 0, tone(1600)));
    ASSERT_TRUE(framesReach(3200, 1600));
    // Puts the clock far beyond the audio, which shows that a channel that did not fail is not
    // padded: you stays at 3200 frames, not 90000.
    advanceTo(90000);
    recorder().stop();
    EXPECT_TRUE(gaps(id, Channel::you).empty());
    EXPECT_TRUE(gaps(id, Channel::others).empty());
    EXPECT_EQ(meeting(id).you.savedThroughFrame, 3200);
    EXPECT_EQ(meeting(id).others.savedThroughFrame, 1600);
    EXPECT_EQ(WavWriter::pcmFrames(youFile(id)), 3200);
    EXPECT_EQ(systemAudio->last()->stopCount(), 1);
    EXPECT_EQ(microphone->sessionID(), std::nullopt);
}

TEST_F(MeetingRecorderStopTest, RefusedCountsStillCloseTheRecordingAndEveryStopThrows) {
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");
    // The row moved on behind the recorder's back: the store takes no saved counts for it.
    Meeting moved = meeting(id);
    moved.state = Meeting::State::failed;
    store->update(moved);
    // Taken before the stop, as the baseline for checking that a finish with refused counts does
    // not wake the transcriber.
    const int wakesBefore = transcriber()->wakes;

    // Holds the first stop inside the microphone's stop(), so the second caller arrives while that
    // finish is still under way.
    microphone->stopGate.close();
    auto first = std::async(std::launch::async, [&] { recorder().stop(); });
    ASSERT_TRUE(microphone->stopGate.waitUntilHeld());
    // Atomic because the second stop's thread writes it while this one reads it; 0 means that
    // thread has not reported yet.
    std::atomic<pid_t> joiner = 0;
    auto second = std::async(std::launch::async, [&] {
        joiner = currentThreadID();
        recorder().stop();
    });
    // The gate may open only once the second caller is blocked. Otherwise the first stop could
    // finish early and the second would find nothing to stop, as in the last line of this test.
    ASSERT_TRUE(waitUntilWaiting(joiner));
    microphone->stopGate.open();
    for (auto* stopping : {&first, &second}) {
        try {
            // get() rethrows what stop() threw on its thread, so each caller is checked for the
            // error on its own.
            stopping->get();
            ADD_FAILURE() << "expected the refusal";
        } catch (const StoreDurabilityError& error) {
            EXPECT_EQ(error.value(), StoreDurabilityError::invalidSavedFrames);
        }
    }

    const std::string description = StoreDurabilityError(StoreDurabilityError::invalidSavedFrames).what();
    ASSERT_TRUE(live.waitFor(LiveUpdate::transcriptionFailed(id, description)));
    // Compares the whole list, so a second finish by the joining caller would show up as repeated
    // updates.
    EXPECT_EQ(live.withoutLevels(), (std::vector<LiveUpdate>{
                                        LiveUpdate::state(id, Meeting::State::recording),
                                        LiveUpdate::captureEnded(id),
                                        LiveUpdate::state(id, Meeting::State::processing),
                                        LiveUpdate::transcriptionFailed(id, description),
                                    }));
    EXPECT_EQ(meeting(id).transcriptionError, description);
    EXPECT_EQ(recorder().activeMeetingID(), std::nullopt);
    EXPECT_EQ(transcriber()->wakes, wakesBefore);
    EXPECT_EQ(keepAwake->heldCount(), 0u);
    EXPECT_NO_THROW(recorder().stop());
}

TEST_F(MeetingRecorderStopTest, ChunksStillQueuedAreWrittenBeforeTheFilesClose) {
    const auto id = recorder().start("Call", "");
    // Feeds 20 chunks of 1600 frames, 32000 in all, and deliberately does not wait for them, so
    // stop() can meet chunks still in the queue.
    for (int chunk = 0; chunk < 20; ++chunk) {
        microphone->feed(runChunk(1, 0, chunk * 1600, tone(1600)));
    }
    recorder().stop();
    EXPECT_EQ(meeting(id).you.savedThroughFrame, 32000);
    EXPECT_EQ(WavWriter::pcmFrames(youFile(id)), 32000);
}

} // namespace
} // namespace tamsel::testing
