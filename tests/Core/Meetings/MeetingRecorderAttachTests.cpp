// Attaching system audio to a recording that started without it: one capture however many ask, the
// others file joining the meeting's timeline, and every reason to refuse.
#include "Audio/Capture/PermissionRequired.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Support/WaitingThread.h"

#include <future>
#include <thread>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Channel = Segment::Channel;
using Gap = Meeting::CaptureGap;

// Type, category and the full message must all agree, so a line logged at another level does not
// count.
bool attachLogged(const platform::LogCapture& capture, platform::LogType type, const std::string& message) {
    for (const auto& entry : capture.entries()) {
        if (entry.type == type && entry.message == message && entry.category == "meeting") {
            return true;
        }
    }
    return false;
}

class MeetingRecorderAttachTest : public RecorderTest {
protected:
    // Starts a recording whose system audio is refused for want of permission, which leaves it
    // with the microphone only. The failure is lifted before returning, so an attach that follows
    // succeeds unless the test sets a failure again.
    platform::UUID startRefused() {
        systemAudio->failStarts(std::make_exception_ptr(PermissionRequired(Permission::systemAudio)));
        const auto id = recorder().start("Call", "");
        systemAudio->failStarts(nullptr);
        return id;
    }
};

TEST_F(MeetingRecorderAttachTest, NothingIsAttachedWithoutARecordingOrToOneThatHasSystemAudio) {
    EXPECT_FALSE(recorder().attachSystemAudio());
    EXPECT_EQ(systemAudio->madeCount(), 0u);

    recorder().start("Call", "");
    // The count stays at the one capture made by the start: the attach is refused before it makes
    // another.
    EXPECT_FALSE(recorder().attachSystemAudio());
    EXPECT_EQ(systemAudio->madeCount(), 1u);
}

TEST_F(MeetingRecorderAttachTest, StillRefusedSystemAudioLeavesTheRecordingAsItIs) {
    platform::LogCapture capture;
    // Opened before the start, so that it hears the start's updates as well.
    LiveLog live(recorder().live());
    startRefused();
    // Set again because `startRefused` lifts it; this time the attach itself is refused.
    systemAudio->failStarts(std::make_exception_ptr(PermissionRequired(Permission::systemAudio)));

    EXPECT_FALSE(recorder().attachSystemAudio());
    EXPECT_TRUE(attachLogged(capture, platform::LogType::error,
                             "mid-meeting system audio attach failed: PermissionRequired(systemAudio)"));
    // A capture that failed to start is stopped all the same.
    EXPECT_EQ(systemAudio->last()->stopCount(), 1);
    ASSERT_TRUE(live.waitFor(LiveUpdate::micOnly()));
    // Still the same two updates, so the failed attach told the listeners nothing.
    EXPECT_EQ(live.withoutLevels().size(), 2u); // the start's state and micOnly
    // It may be tried again.
    systemAudio->failStarts(nullptr);
    EXPECT_TRUE(recorder().attachSystemAudio());
}

TEST_F(MeetingRecorderAttachTest, ConcurrentAttachesShareOneCaptureThatJoinsTheTimeline) {
    platform::LogCapture capture;
    const auto id = startRefused();
    microphone->feed(runChunk(1, 0, 0, tone(4800)));
    // Waits until the microphone's frames have been taken in, so the meeting is well under way
    // when the call audio joins.
    ASSERT_TRUE(eventually([&] { return transcriber()->liveHead()->youFrames == 4800; }));

    // The closed gate holds the first attach while its capture starts, which leaves time for a
    // second one to arrive.
    systemAudio->gate.close();
    auto first = std::async(std::launch::async, [&] { return recorder().attachSystemAudio(); });
    ASSERT_TRUE(systemAudio->gate.waitUntilHeld());
    // Zero until the second thread has stored its id, which the test needs in order to see that
    // thread blocked.
    std::atomic<pid_t> joiner = 0;
    auto second = std::async(std::launch::async, [&] {
        joiner = currentThreadID();
        return recorder().attachSystemAudio();
    });
    // The gate may open only when the second attach is already waiting. If it came after the first
    // had finished, it would find system audio present and return false, as the later attach below
    // does.
    ASSERT_TRUE(waitUntilWaiting(joiner));
    systemAudio->gate.open();
    EXPECT_TRUE(first.get());
    EXPECT_TRUE(second.get());
    EXPECT_EQ(systemAudio->madeCount(), 2u); // the refused one of the start, and the attached one
    EXPECT_TRUE(attachLogged(capture, platform::LogType::info,
                             "meeting " + id.uuidString() + " attached system audio mid-call"));
    EXPECT_FALSE(recorder().attachSystemAudio());

    // The first chunk of the call lies where it was captured, after silence from the start.
    systemAudio->last()->feed(runChunk(2, 24000, 0, tone(1600)));
    // 24000 frames of silence and the chunk's 1600 make 25600.
    ASSERT_TRUE(eventually([&] { return transcriber()->liveHead()->othersFrames == 25600; }));
    recorder().stop();
    EXPECT_EQ(gaps(id, Channel::others),
              (std::vector<Gap>{{id, Channel::others, 0, 24000, "callbacks absent"}}));
    EXPECT_TRUE(gaps(id, Channel::you).empty());
    // The microphone's file holds just what was fed; the attach adds nothing to it.
    EXPECT_EQ(WavWriter::pcmFrames(youFile(id)), 4800);
    EXPECT_EQ(systemAudio->last()->stopCount(), 1);
}

TEST_F(MeetingRecorderAttachTest, AfterAFailedStartTheCallAudioJoinsAsAStoppedChannel) {
    // An ordinary error and not a missing permission, so the others channel counts as stopped and
    // its gaps carry that reason in place of "callbacks absent".
    systemAudio->failStarts(std::make_exception_ptr(std::runtime_error("The tap could not be made.")));
    const auto id = recorder().start("Call", "");
    systemAudio->failStarts(nullptr);
    ASSERT_TRUE(recorder().attachSystemAudio());
    systemAudio->last()->feed(runChunk(3, 8000, 0, tone(1600)));
    // The chunk begins at 8000 and has 1600 frames, so the channel reaches 9600.
    ASSERT_TRUE(eventually([&] { return transcriber()->liveHead()->othersFrames == 9600; }));
    // The failure of the start is kept: the status and the capture error change only by the loop's events.
    EXPECT_EQ(recorder().captureStatus(), MeetingCaptureStatus::micOnly);
    EXPECT_EQ(meeting(id).captureError, "Call audio stopped. The tap could not be made.");

    // Moves the meeting on to 12000 with no more call audio, so the stop finds a second gap, from
    // 9600 to 12000.
    advanceTo(12000);
    recorder().stop();
    EXPECT_EQ(gaps(id, Channel::others), (std::vector<Gap>{
                                             {id, Channel::others, 0, 8000, "channel stopped"},
                                             {id, Channel::others, 9600, 12000, "channel stopped"},
                                         }));
}

// The attach is held halfway while another thread stops the recording. The stop waits for it, the
// attach then reports false, and the capture it made is stopped once and leaves no frames.
TEST_F(MeetingRecorderAttachTest, AStopDuringTheAttachEndsItsCapture) {
    const auto id = startRefused();
    systemAudio->gate.close();
    auto attaching = std::async(std::launch::async, [&] { return recorder().attachSystemAudio(); });
    ASSERT_TRUE(systemAudio->gate.waitUntilHeld());
    std::atomic<pid_t> stopper = 0;
    auto stopping = std::async(std::launch::async, [&] {
        stopper = currentThreadID();
        recorder().stop();
    });
    // Opening the gate before the stop is waiting could let the attach finish first and succeed.
    ASSERT_TRUE(waitUntilWaiting(stopper));
    systemAudio->gate.open();
    EXPECT_FALSE(attaching.get());
    EXPECT_NO_THROW(stopping.get());
    EXPECT_EQ(systemAudio->last()->stopCount(), 1);
    EXPECT_EQ(meeting(id).state, Meeting::State::processing);
    // The others file is there, but empty.
    EXPECT_EQ(WavWriter::pcmFrames(othersFile(id)), 0);
}

TEST_F(MeetingRecorderAttachTest, AnAttachDuringAStartIsRefused) {
    systemAudio->failStarts(std::make_exception_ptr(PermissionRequired(Permission::systemAudio)));
    // Holds the start at its system audio, so that the attach meets a recording still being set
    // up.
    systemAudio->gate.close();
    auto starting = std::async(std::launch::async, [&] { return recorder().start("Call", ""); });
    ASSERT_TRUE(systemAudio->gate.waitUntilHeld());
    // Called on the test's own thread while the gate is closed: it has to refuse at once, since
    // waiting for the start would block the test for good.
    EXPECT_FALSE(recorder().attachSystemAudio());
    EXPECT_EQ(systemAudio->madeCount(), 1u);
    systemAudio->gate.open();
    // The start ends with its system audio refused, which is no error for the caller.
    EXPECT_NO_THROW(starting.get());
}

} // namespace
} // namespace tamsel::testing
