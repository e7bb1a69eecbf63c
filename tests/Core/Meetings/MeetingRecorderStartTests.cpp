// Starting a recording: the files, the row, what is published, and every way a start fails.
#include "Audio/Capture/PermissionRequired.h"
#include "Audio/Microphone/Microphone.h"
#include "Platform/Foundation/CancellationError.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Support/WaitingThread.h"

#include <sys/stat.h>

#include <chrono>
#include <future>
#include <thread>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Channel = Segment::Channel;

// The mask drops the file type and keeps the permission bits with setuid, setgid and sticky. If
// stat fails, the zeroed struct yields 0, which does not match the expected mode either.
unsigned startFolderMode(const std::filesystem::path& path) {
    struct stat status {};
    EXPECT_EQ(::stat(path.c_str(), &status), 0) << path;
    return status.st_mode & 07777;
}

// Type, text, subsystem and category must match in the same entry; a message at another level does
// not count.
bool logged(const platform::LogCapture& capture, platform::LogType type, const std::string& message) {
    for (const auto& entry : capture.entries()) {
        if (entry.type == type && entry.message == message && entry.subsystem == "com.tamselvoice" &&
            entry.category == "meeting") {
            return true;
        }
    }
    return false;
}

// Lists failed rows too, so a start that leaves a row behind in any of these four states is
// counted.
std::vector<Meeting> allMeetings(Store& store) {
    return store.meetings({Meeting::State::recording, Meeting::State::processing, Meeting::State::ready,
                           Meeting::State::failed});
}

// A start let go on a thread of its own, with how it ended.
struct StartOnThread {
    // get() returns the id or rethrows what the start threw. A future from std::async waits for
    // its thread when destroyed, so a test must open the gate it closed before this goes out of
    // scope, or it hangs.
    std::future<platform::UUID> outcome;

    explicit StartOnThread(MeetingRecorder& recorder)
        : outcome(std::async(std::launch::async, [&recorder] { return recorder.start("Call", ""); })) {}
};

class MeetingRecorderStartTest : public RecorderTest {};

TEST_F(MeetingRecorderStartTest, RecordsIntoTwoNewFilesAndAnnouncesTheRecording) {
    platform::LogCapture capture;
    // Subscribed before the start, so the log holds what the start publishes and the exact
    // comparison below can rule out extra updates.
    LiveLog live(recorder().live());
    const auto id = recorder().start("Standup", "zoom.us");

    EXPECT_EQ(recorder().activeMeetingID(), id);
    EXPECT_EQ(recorder().captureStatus(), std::nullopt);
    for (const auto& file : {youFile(id), othersFile(id)}) {
        ASSERT_TRUE(std::filesystem::exists(file)) << file;
        // A header and no samples: nothing has been fed yet.
        EXPECT_EQ(fileSize(file), 44u);
    }
    // Both the meetings folder and its parent must be open to their owner alone.
    EXPECT_EQ(startFolderMode(meetingsFolder), 0700u);
    EXPECT_EQ(startFolderMode(meetingsFolder.parent_path()), 0700u);

    const Meeting row = meeting(id);
    EXPECT_EQ(row.title, "Standup");
    EXPECT_EQ(row.source, "zoom.us");
    EXPECT_EQ(row.state, Meeting::State::recording);
    EXPECT_EQ(row.endedAt, std::nullopt);
    EXPECT_EQ(row.you, (Meeting::Channel{youFile(id), 0, 0, 0}));
    EXPECT_EQ(row.others, (Meeting::Channel{othersFile(id), 0, 0, 0}));

    ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::recording)));
    EXPECT_EQ(live.updates(), std::vector<LiveUpdate>{LiveUpdate::state(id, Meeting::State::recording)});
    EXPECT_TRUE(logged(capture, platform::LogType::info, "meeting " + id.uuidString() + " recording"));
    EXPECT_EQ(keepAwake->reasons(), std::vector<std::string>{"Recording a meeting"});
    EXPECT_EQ(keepAwake->heldCount(), 1u);
    ASSERT_NE(transcriber(), nullptr);
    EXPECT_EQ(transcriber()->starts, 1);
    // The head is how the transcriber sees the running meeting: the row plus the frames written so
    // far on each channel. It is there while recording and gone after the stop.
    const auto head = transcriber()->liveHead();
    ASSERT_TRUE(head);
    EXPECT_EQ(head->meeting.id, id);
    EXPECT_EQ(head->meeting.state, Meeting::State::recording);
    EXPECT_EQ(head->meeting.you, row.you);
    EXPECT_EQ(head->youFrames, 0);
    EXPECT_EQ(head->othersFrames, 0);
    EXPECT_FALSE(head->closed);

    recorder().stop();
    EXPECT_EQ(keepAwake->heldCount(), 0u);
    EXPECT_EQ(recorder().activeMeetingID(), std::nullopt);
    EXPECT_EQ(transcriber()->liveHead(), std::nullopt);
}

// A computer without the service refuses every start for the same reason: it is said once, as a fact
// about the computer rather than an error of the recording.
TEST_F(MeetingRecorderStartTest, RecordsOnWhenTheComputerCannotBeKeptAwakeAndSaysWhyOnce) {
    platform::LogCapture capture;
    const std::string noLogind = "The name org.freedesktop.login1 was not provided by any .service files";
    const std::string noBus = "Failed to connect to socket /run/dbus/system_bus_socket: No such file";
    // The second refusal repeats the first and stays silent, the third has a new reason and is
    // logged. The fourth round is held, which forgets the last reason, so the fifth is logged
    // although it equals the third. Five rounds thus give three lines.
    for (const std::optional<std::string>& refusal :
         {std::optional(noLogind), std::optional(noLogind), std::optional(noBus),
          std::optional<std::string>(), std::optional(noBus)}) {
        keepAwake->refuse(refusal);
        LiveLog live(recorder().live());
        const auto id = recorder().start("Call", "");
        ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::recording)));
        // A refusal leaves nothing held, but the recording starts and stops as usual.
        EXPECT_EQ(keepAwake->heldCount(), refusal ? 0u : 1u);
        EXPECT_NO_THROW(recorder().stop());
    }
    std::vector<std::string> said;
    for (const platform::LogEntry& entry : capture.entries()) {
        if (entry.message.starts_with("keep-awake")) {
            EXPECT_EQ(entry.type, platform::LogType::info) << entry.message;
            said.push_back(entry.message);
        }
    }
    // Held again in between, it is news when it is refused again.
    EXPECT_EQ(said, (std::vector<std::string>{"keep-awake unavailable: " + noLogind,
                                              "keep-awake unavailable: " + noBus,
                                              "keep-awake unavailable: " + noBus}));
}

TEST_F(MeetingRecorderStartTest, IsRefusedWhileRecordingStartingOrTearingDown) {
    // Besides throwing, a refused start must not insert a row. The count of one is the meeting
    // that belongs to the phase being tested.
    const auto refused = [&] {
        EXPECT_THROW(recorder().start("Second", ""), MeetingRecorder::StartError);
        EXPECT_EQ(allMeetings(*store).size(), 1u);
    };

    const auto id = recorder().start("First", "");
    refused();
    EXPECT_EQ(recorder().activeMeetingID(), id);

    // Holds the stop inside the microphone, so the recorder is neither recording normally nor idle
    // when the next start is tried.
    microphone->stopGate.close();
    auto stopping = std::async(std::launch::async, [&] { recorder().stop(); });
    ASSERT_TRUE(microphone->stopGate.waitUntilHeld());
    refused();
    microphone->stopGate.open();
    stopping.get();
    // Removes the first meeting so that the count in `refused` is one again for the start below.
    store->deleteMeeting(id);

    // The held start has already inserted its row, which is the one that `refused` counts.
    microphone->gate.close();
    StartOnThread starting(recorder());
    ASSERT_TRUE(microphone->gate.waitUntilHeld());
    refused();
    microphone->gate.open();
    EXPECT_NO_THROW(starting.outcome.get());
}

TEST_F(MeetingRecorderStartTest, RefusedSystemAudioMakesTheMeetingMicOnly) {
    platform::LogCapture capture;
    // The exception's type decides the outcome: a missing permission is accepted as a mic-only
    // meeting, while another error, as in the next test, counts as a failed channel.
    systemAudio->failStarts(std::make_exception_ptr(PermissionRequired(Permission::systemAudio)));
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");

    ASSERT_TRUE(live.waitFor(LiveUpdate::micOnly()));
    // The notice follows the recording state, and no capture warning is published.
    EXPECT_EQ(live.updates(), (std::vector<LiveUpdate>{LiveUpdate::state(id, Meeting::State::recording),
                                                       LiveUpdate::micOnly()}));
    EXPECT_TRUE(logged(capture, platform::LogType::notice,
                       "system audio denied; meeting " + id.uuidString() + " records mic only"));
    EXPECT_EQ(meeting(id).captureError, std::nullopt);

    microphone->feed(runChunk(1, 0, 0, tone(1600)));
    recorder().stop();
    // The others' file keeps its bare 44-byte header, and the absent channel is not recorded as a
    // gap. The microphone's 1600 frames add 3200 bytes.
    EXPECT_EQ(fileSize(othersFile(id)), 44u);
    EXPECT_EQ(fileSize(youFile(id)), 44u + 2 * 1600);
    EXPECT_TRUE(gaps(id, Channel::others).empty());
}

TEST_F(MeetingRecorderStartTest, OtherwiseFailingSystemAudioFailsTheOthersChannelFirst) {
    systemAudio->failStarts(std::make_exception_ptr(std::runtime_error("The tap could not be made.")));
    LiveLog live(recorder().live());
    const auto id = recorder().start("Call", "");

    ASSERT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::recording)));
    // Here the warning comes before the recording state, because the channel fails while the start
    // is still under way.
    EXPECT_EQ(live.updates(),
              (std::vector<LiveUpdate>{LiveUpdate::captureWarning(id, MeetingCaptureStatus::micOnly),
                                       LiveUpdate::state(id, Meeting::State::recording)}));
    EXPECT_EQ(meeting(id).captureError, "Call audio stopped. The tap could not be made.");
    // A capture whose start threw is still stopped, once.
    EXPECT_EQ(systemAudio->last()->stopCount(), 1);
    EXPECT_EQ(recorder().captureStatus(), MeetingCaptureStatus::micOnly);
    recorder().stop();

    // A new recording starts with every channel counted as delivering.
    systemAudio->failStarts(nullptr);
    recorder().start("Next", "");
    EXPECT_EQ(recorder().captureStatus(), std::nullopt);
}

TEST_F(MeetingRecorderStartTest, AStopWhileTheMicrophoneStartsCancelsTheStart) {
    microphone->gate.close();
    StartOnThread starting(recorder());
    ASSERT_TRUE(microphone->gate.waitUntilHeld());
    // The meeting does not become active until the microphone has started, which is why a stop at
    // this point cancels the start and does not finish a meeting.
    EXPECT_EQ(recorder().activeMeetingID(), std::nullopt);
    LiveLog live(recorder().live());

    // Written by the stopping thread and read here, hence atomic. It is 0 until that thread has
    // begun.
    std::atomic<pid_t> stopper = 0;
    auto stopping = std::async(std::launch::async, [&] {
        stopper = currentThreadID();
        recorder().stop();
    });
    // The stop marks the start cancelled at once and waits for it.
    ASSERT_TRUE(waitUntilWaiting(stopper));
    // Opened once the stop is seen waiting. Opened earlier, the start could finish first and the
    // stop would then end an ordinary recording.
    microphone->gate.open();
    EXPECT_THROW(starting.outcome.get(), platform::CancellationError);
    EXPECT_NO_THROW(stopping.get());

    const auto rows = allMeetings(*store);
    ASSERT_EQ(rows.size(), 1u);
    // The row and both header-only files stay behind, with the row marked failed and given an end
    // time.
    EXPECT_EQ(rows[0].state, Meeting::State::failed);
    EXPECT_TRUE(rows[0].endedAt);
    EXPECT_EQ(fileSize(rows[0].you.audioURL), 44u);
    EXPECT_EQ(fileSize(rows[0].others.audioURL), 44u);
    // The microphone did come up once the gate opened, so the cancelled start has to stop it
    // again.
    EXPECT_EQ(microphone->stoppedSessions().size(), 1u);
    EXPECT_EQ(microphone->sessionID(), std::nullopt);
    EXPECT_EQ(recorder().activeMeetingID(), std::nullopt);
    EXPECT_TRUE(live.updates().empty());
    EXPECT_EQ(keepAwake->heldCount(), 0u);
}

TEST_F(MeetingRecorderStartTest, AStopWhileSystemAudioStartsFinishesTheMeeting) {
    systemAudio->gate.close();
    LiveLog live(recorder().live());
    StartOnThread starting(recorder());
    ASSERT_TRUE(systemAudio->gate.waitUntilHeld());
    // With the microphone running, the meeting is already active while system audio starts. A stop
    // now has something to keep, so the row goes to processing and not to failed.
    const auto id = recorder().activeMeetingID();
    ASSERT_TRUE(id);

    std::atomic<pid_t> stopper = 0;
    auto stopping = std::async(std::launch::async, [&] {
        stopper = currentThreadID();
        recorder().stop();
    });
    ASSERT_TRUE(waitUntilWaiting(stopper));
    systemAudio->gate.open();
    // The caller of start() sees a cancellation even though the meeting is kept.
    EXPECT_THROW(starting.outcome.get(), platform::CancellationError);
    EXPECT_NO_THROW(stopping.get());

    EXPECT_EQ(systemAudio->last()->stopCount(), 1);
    EXPECT_EQ(meeting(*id).state, Meeting::State::processing);
    ASSERT_TRUE(live.waitFor(LiveUpdate::state(*id, Meeting::State::processing)));
    // The start never got as far as announcing the recording.
    EXPECT_EQ(live.withoutLevels(),
              (std::vector<LiveUpdate>{LiveUpdate::captureEnded(*id),
                                       LiveUpdate::state(*id, Meeting::State::processing)}));
}

TEST_F(MeetingRecorderStartTest, AMicrophoneThatCannotStartLeavesAFailedRowAndPublishesNothing) {
    microphone->failNextStart(std::make_exception_ptr(MicrophoneStartError::alreadyRunning()));
    LiveLog live(recorder().live());
    EXPECT_THROW(recorder().start("Call", ""), MicrophoneStartError);

    const auto rows = allMeetings(*store);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].state, Meeting::State::failed);
    EXPECT_TRUE(rows[0].endedAt);
    EXPECT_EQ(fileSize(rows[0].you.audioURL), 44u);
    EXPECT_EQ(fileSize(rows[0].others.audioURL), 44u);
    EXPECT_EQ(recorder().activeMeetingID(), std::nullopt);
    // The microphone is started first, so its failure leaves system audio untouched.
    EXPECT_EQ(systemAudio->madeCount(), 0u);
    // Idle again: the next start goes ahead.
    EXPECT_NO_THROW(recorder().start("Call", ""));
    ASSERT_TRUE(live.waitUntil([](const auto& updates) { return !updates.empty(); }));
    // The log has been open since before the failed start, so a first entry that is a state shows
    // that the failure published nothing.
    EXPECT_TRUE(std::holds_alternative<LiveUpdate::State>(live.updates().front().value));
}

TEST_F(MeetingRecorderStartTest, SubscribersLearnTheCurrentStateFirstAndSeeTheSameUpdates) {
    LiveLog idle(recorder().live());
    const auto id = recorder().start("Call", "");
    // Joins after the recording state was published, and must be told it on subscribing for the
    // two logs to match.
    LiveLog joined(recorder().live());
    ASSERT_TRUE(joined.waitFor(LiveUpdate::state(id, Meeting::State::recording)));

    microphone->feed(runChunk(1, 0, 0, tone(1600)));
    recorder().stop();
    // Processing is the last update of a stop, so both logs are complete once it has arrived.
    ASSERT_TRUE(idle.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
    ASSERT_TRUE(joined.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
    EXPECT_EQ(idle.updates(), joined.updates());
    EXPECT_EQ(idle.updates().size(), 4u); // recording, a level, captureEnded, processing
}

TEST_F(MeetingRecorderStartTest, TheTranscriberIsMadeOnceAndDoesNotKeepTheRecorderAlive) {
    recorder().start("One", "");
    recorder().stop();
    recorder().start("Two", "");
    recorder().stop();
    EXPECT_EQ(*transcribersMade, 1);
    // The second recording starts the same transcriber again.
    EXPECT_EQ(transcriber()->starts, 2);

    // Holding the transcriber past the recorder's life shows what its callbacks do then: the head
    // is empty, and publishing has to return without touching the destroyed recorder. The last
    // call has no check of its own; getting past it is the test.
    const auto kept = transcriber();
    destroyRecorder();
    EXPECT_EQ(kept->liveHead(), std::nullopt);
    kept->publish(LiveUpdate::micOnly());
}

TEST_F(MeetingRecorderStartTest, AMicrophoneFailingDuringTheStartWithoutCallAudioStopsAfterIt) {
    systemAudio->failStarts(std::make_exception_ptr(PermissionRequired(Permission::systemAudio)));
    // The gate keeps the start unfinished, with the refusal of call audio still to come, while the
    // microphone fails.
    systemAudio->gate.close();
    LiveLog live(recorder().live());
    StartOnThread starting(recorder());
    ASSERT_TRUE(systemAudio->gate.waitUntilHeld());
    const auto id = recorder().activeMeetingID();
    ASSERT_TRUE(id);

    microphone->end();
    ASSERT_TRUE(live.waitFor(LiveUpdate::captureWarning(*id, MeetingCaptureStatus::noAudio)));
    // The meeting is without audio, but stopping it is put off until the start has finished.
    EXPECT_EQ(meeting(*id).state, Meeting::State::recording);
    systemAudio->gate.open();
    // The start still succeeds and returns its id. The stop then follows by itself, as the test
    // calls none.
    EXPECT_EQ(starting.outcome.get(), *id);
    ASSERT_TRUE(live.waitFor(LiveUpdate::state(*id, Meeting::State::processing)));
    // The text names the microphone alone; the refused call audio is not reported as an error.
    EXPECT_EQ(meeting(*id).captureError, "Microphone stopped. Audio capture ended unexpectedly.");
}

TEST(MeetingCaptureStatusTest, RawValues) {
    const std::vector<std::pair<MeetingCaptureStatus, std::string_view>> table{
        {MeetingCaptureStatus::micOnly, "Mic only"},
        {MeetingCaptureStatus::callAudioOnly, "Call audio only"},
        {MeetingCaptureStatus::noAudio, "No audio"},
    };
    // Checks both directions, so each raw value leads back to the status it came from.
    for (const auto& [status, rawValue] : table) {
        EXPECT_EQ(status.rawValue(), rawValue);
        EXPECT_EQ(MeetingCaptureStatus::fromRawValue(rawValue), status);
    }
    // The lookup is case-sensitive, and an unknown text gives no value.
    EXPECT_EQ(MeetingCaptureStatus::fromRawValue("mic only"), std::nullopt);
}

} // namespace
} // namespace tamsel::testing
