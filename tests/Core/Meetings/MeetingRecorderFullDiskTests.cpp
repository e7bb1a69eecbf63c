// A meeting recorded onto a real disk that runs full: the recording ends by itself, the user is told so
// in plain words, the audio written so far is kept, and the meeting reaches a state its page can show once
// there is room again, or at the next launch through recovery.
#include "Audio/Capture/PermissionRequired.h"
#include "Core/Meetings/RecordingFailureText.h"
#include "Core/Transcription/Recovery/Recovery.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Support/SmallFilesystem.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::testing {
namespace {

// Room for the store's schema and a few seconds of audio.
constexpr std::uintmax_t diskBytes = 2 * 1024 * 1024;
constexpr std::int64_t chunkFrames = 1600;

// Whether the live updates hold `count` transcription failures.
std::function<bool(const std::vector<LiveUpdate>&)> failures(std::ptrdiff_t count) {
    return [count](const std::vector<LiveUpdate>& updates) {
        return std::count_if(updates.begin(), updates.end(), [](const LiveUpdate& update) {
                   return std::holds_alternative<LiveUpdate::TranscriptionFailed>(update.value);
               }) == count;
    };
}

class MeetingRecorderFullDiskTest : public RecorderTest {
protected:
    ~MeetingRecorderFullDiskTest() override {
        // Before the disk goes, what writes to it.
        destroyRecorder();
        store.reset();
    }

    // The store and the meetings folder on a small disk of their own; the microphone alone records.
    void recordOnASmallDisk() {
        disk.emplace(folder.path() / "Disk", diskBytes);
        store = std::make_shared<Store>(disk->folder() / "Support");
        meetingsFolder = disk->folder() / "Support" / "Meetings";
        environment.clock = clock;
        systemAudio->failStarts(std::make_exception_ptr(PermissionRequired(Permission::systemAudio)));
    }

    // Records a second of audio, fills the disk and goes on speaking until the recording has ended.
    platform::UUID recordUntilTheDiskIsFull() {
        const auto id = recorder().start("Call", "");
        std::int64_t offset = 0;
        for (; offset < 16000; offset += chunkFrames) {
            microphone->feed(runChunk(1, 0, offset, tone(chunkFrames)));
        }
        EXPECT_TRUE(eventually([&] {
            const auto head = transcriber()->liveHead();
            return head && head->youFrames == offset;
        }));
        disk->fill();
        // A page of the file takes two chunks at most: the one that needs a new page cannot be written,
        // and the recording may end before the next one is fed.
        for (int chunk = 0; chunk < 4; ++chunk, offset += chunkFrames) {
            if (!microphone->feedWhileRunning(runChunk(1, 0, offset, tone(chunkFrames)))) {
                break;
            }
        }
        EXPECT_TRUE(eventually([&] { return !recorder().activeMeetingID(); }));
        return id;
    }

    // Whether the live updates told the meeting's capture ended.
    static bool captureEndTold(const LiveLog& live, const platform::UUID& id) {
        const auto ends = live.only<LiveUpdate::CaptureEnded>();
        return std::ranges::any_of(ends,
                                   [&](const LiveUpdate::CaptureEnded& end) { return end.meetingID == id; });
    }

    // The frames the you file holds, all of them whole.
    std::int64_t savedYouFrames(const platform::UUID& id) {
        const std::uintmax_t size = fileSize(youFile(id));
        EXPECT_EQ((size - 44) % 2, 0u) << size;
        return static_cast<std::int64_t>((size - 44) / 2);
    }

    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::optional<SmallFilesystem> disk;
};

TEST_F(MeetingRecorderFullDiskTest, TheRecordingEndsInPlainWordsAndIsClosedOnceThereIsRoomAgain) {
    if (!SmallFilesystem::insideNamespace()) {
        return SmallFilesystem::runCurrentTestInNamespace();
    }
    recordOnASmallDisk();
    LiveLog live(recorder().live());
    const auto id = recordUntilTheDiskIsFull();
    // The failed write and the end the store could not take: each says what happened and what to do.
    ASSERT_TRUE(live.waitUntil(failures(2)));
    for (const auto& failure : live.only<LiveUpdate::TranscriptionFailed>()) {
        EXPECT_EQ(failure.meetingID, id);
        EXPECT_EQ(failure.message, RecordingFailureText::diskFull);
    }
    EXPECT_EQ(recorder().activeMeetingID(), std::nullopt);
    const std::int64_t saved = savedYouFrames(id);
    EXPECT_GE(saved, 16000);
    // No room for the end either: the meeting is still recording in the store, and tries go on. Till
    // then the capture's end is not told, so that the meeting's page and indicator keep their Stop.
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(MeetingRecorder::unstoredCloseRetry);
    ASSERT_TRUE(clock->waitForSleepers(1));
    EXPECT_EQ(meeting(id).state, Meeting::State::recording);
    EXPECT_FALSE(captureEndTold(live, id));
    EXPECT_EQ(live.only<LiveUpdate::EndNotStored>(),
              std::vector<LiveUpdate::EndNotStored>{LiveUpdate::EndNotStored{id}});

    // Room again: the next try closes the meeting with the audio on disk and the reason, which has its
    // page read it again and offer Retry transcript.
    disk->empty();
    clock->advance(MeetingRecorder::unstoredCloseRetry);
    ASSERT_TRUE(live.waitUntil(failures(3)));
    EXPECT_EQ(live.only<LiveUpdate::TranscriptionFailed>().back().message, RecordingFailureText::diskFull);
    Meeting row = meeting(id);
    EXPECT_EQ(row.state, Meeting::State::processing);
    EXPECT_TRUE(row.endedAt.has_value());
    EXPECT_EQ(row.transcriptionError, RecordingFailureText::diskFull);
    EXPECT_EQ(row.you.savedThroughFrame, saved);
    EXPECT_TRUE(captureEndTold(live, id));
    EXPECT_EQ(clock->sleeperCount(), 0u);

    // Retry transcript, as the page offers: the meeting goes to transcription with all it holds.
    recorder().retryTranscription(id);
    row = meeting(id);
    EXPECT_EQ(row.transcriptionError, std::nullopt);
    EXPECT_EQ(row.you.savedThroughFrame, saved);
    EXPECT_EQ(WavWriter::pcmFrames(youFile(id)), saved);
    // And a new meeting can be recorded.
    EXPECT_NO_THROW(recorder().start("Next", ""));
}

// Stop on a recording the full disk ended: in vain while there is no room, saying so in plain words; once
// there is, it closes the meeting at once, without waiting for the next try.
TEST_F(MeetingRecorderFullDiskTest, StopClosesTheEndedRecordingOnceThereIsRoom) {
    if (!SmallFilesystem::insideNamespace()) {
        return SmallFilesystem::runCurrentTestInNamespace();
    }
    recordOnASmallDisk();
    LiveLog live(recorder().live());
    const auto id = recordUntilTheDiskIsFull();
    try {
        recorder().stop();
        ADD_FAILURE() << "Stop closed a meeting on a full disk";
    } catch (const platform::Error& error) {
        EXPECT_STREQ(error.what(), RecordingFailureText::endNotStored);
    }
    EXPECT_EQ(meeting(id).state, Meeting::State::recording);
    EXPECT_FALSE(captureEndTold(live, id));

    disk->empty();
    EXPECT_NO_THROW(recorder().stop());
    const Meeting row = meeting(id);
    EXPECT_EQ(row.state, Meeting::State::processing);
    EXPECT_EQ(row.transcriptionError, RecordingFailureText::diskFull);
    EXPECT_TRUE(live.waitFor(LiveUpdate::captureEnded(id)));
    EXPECT_TRUE(live.waitFor(LiveUpdate::state(id, Meeting::State::processing)));
}

TEST_F(MeetingRecorderFullDiskTest, AQuitWhileTheDiskIsFullLeavesTheMeetingToTheNextLaunchsRecovery) {
    if (!SmallFilesystem::insideNamespace()) {
        return SmallFilesystem::runCurrentTestInNamespace();
    }
    recordOnASmallDisk();
    LiveLog live(recorder().live());
    const auto id = recordUntilTheDiskIsFull();
    const std::int64_t saved = savedYouFrames(id);
    // Quitting tries the end once more, in vain.
    destroyRecorder();
    EXPECT_EQ(meeting(id).state, Meeting::State::recording);

    disk->empty();
    Recovery::run(*store, disk->folder() / "Support");
    const Meeting row = meeting(id);
    EXPECT_EQ(row.state, Meeting::State::processing);
    EXPECT_EQ(row.transcriptionError, std::nullopt);
    EXPECT_EQ(row.you.savedThroughFrame, saved);
    EXPECT_EQ(row.others.savedThroughFrame, 0);
    EXPECT_EQ(WavWriter::pcmFrames(youFile(id)), saved);
}

} // namespace
} // namespace tamsel::testing
