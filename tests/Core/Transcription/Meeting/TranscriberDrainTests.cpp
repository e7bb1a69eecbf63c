#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Audio/Files/AudioFileError.h"
#include "Core/Store/Database.h"
#include "Core/Transcription/Diarizer/Diarizer.h"
#include "Platform/Testing/LogCapture.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "tests/Core/Transcription/Meeting/TranscriberTestSupport.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {
namespace {

// Holds the drain in its first look at the live head until the test opens it.
class HeadGate {
public:
    std::function<void()> hook() {
        return [this] {
            std::unique_lock lock(mutex_);
            ++arrivals_;
            changed_.notify_all();
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return open_; });
        };
    }
    bool waitForArrival() {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return arrivals_ > 0; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrivals_ = 0;
    bool open_ = false;
};

// Long enough for a drain that should not come to have come.
void settleDown() {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
}

std::size_t failuresOf(const std::vector<LiveUpdate>& updates) {
    std::size_t count = 0;
    for (const auto& update : updates) {
        count += std::holds_alternative<LiveUpdate::TranscriptionFailed>(update.value) ? 1 : 0;
    }
    return count;
}

using TranscriberDrainTest = TranscriberTest;

TEST_F(TranscriberDrainTest, WakesDuringADrainLeadToExactlyOneMore) {
    HeadGate gate;
    onLiveHead = gate.hook();
    wake();
    ASSERT_TRUE(gate.waitForArrival());
    for (int wakes = 0; wakes < 5; ++wakes) {
        transcriber().wake();
    }
    gate.open();
    // Nothing to do: every drain looks at the live head once and ends.
    ASSERT_TRUE(waitUntil([&] { return liveHeadCalls() == 2; }));
    settleDown();
    EXPECT_EQ(liveHeadCalls(), 2u);
}

TEST_F(TranscriberDrainTest, StartingTwiceMakesOneDrain) {
    HeadGate gate;
    onLiveHead = gate.hook();
    transcriber().start();
    transcriber().start();
    transcriber().wake();
    ASSERT_TRUE(gate.waitForArrival());
    transcriber().wake();
    settleDown();
    // A second drain would have taken the second wake by now.
    EXPECT_EQ(liveHeadCalls(), 1u);
    gate.open();
    ASSERT_TRUE(waitUntil([&] { return liveHeadCalls() == 2; }));
    settleDown();
    EXPECT_EQ(liveHeadCalls(), 2u);
}

TEST_F(TranscriberDrainTest, TheLiveMeetingAndAWaitingClosedOneTakeTurnsAtEveryCommit) {
    // Three utterances each, told apart by their level.
    const auto utterances = [](float level) {
        std::vector<float> samples;
        for (int utterance = 0; utterance < 3; ++utterance) {
            samples.insert(samples.end(), 4096, level);
            samples.insert(samples.end(), 3 * 4096, 0.0f);
        }
        return samples;
    };
    const Meeting live = addMeeting(utterances(0.6f), {}, false);
    const Meeting closed = addMeeting(utterances(0.9f), {}, true);
    setLive(live);
    wake();
    ASSERT_TRUE(waitUntilFinished(closed.id));
    std::string order;
    for (const float loudest : recognizer.loudestSamples()) {
        order += loudest > 0.75f ? 'C' : 'L';
    }
    EXPECT_EQ(order, "LCLCLC");
    EXPECT_EQ(stored(closed.id)->state, Meeting::State::ready);
    EXPECT_EQ(segments(live.id).size(), 3u);
}

TEST_F(TranscriberDrainTest, AMeetingDeletedBeforeItsCommitFailsWithAnUpdate) {
    const Meeting meeting = addMeeting(speechRuns({4096, 12288}), {}, true);
    recognizer.hold();
    wake();
    ASSERT_TRUE(recognizer.waitForRequests(1));
    ASSERT_TRUE(store->deleteMeeting(meeting.id));
    recognizer.release();
    ASSERT_TRUE(waitUntil([&] { return failuresOf(published()) == 1; }));
    const auto failure = std::get<LiveUpdate::TranscriptionFailed>(published().back().value);
    EXPECT_EQ(failure.meetingID, meeting.id);
    EXPECT_EQ(failure.message, StoreDurabilityError(StoreDurabilityError::progressMismatch).what());
}

// The store's refusal is SQLite's wording, which never reaches the user: the failure is told in its own.
TEST_F(TranscriberDrainTest, AnErrorThatCannotBeStoredIsPublishedInItsOwnWordsAndEndsTheDrain) {
    const Meeting meeting = addMeeting(constant(4096, 0.0f), {}, true);
    // Progress beyond the saved audio fails the meeting; the store then refuses to keep the error.
    store->commitSegments({}, meeting.id, Segment::Channel::you, 0, 5000);
    store->write([](Database& database) {
        database.execute("CREATE TRIGGER refuse_errors BEFORE UPDATE OF transcription_error ON meeting "
                         "BEGIN SELECT RAISE(ABORT, 'errors are not kept'); END");
    });
    wake();
    ASSERT_TRUE(waitUntil([&] { return failuresOf(published()) == 1; }));
    settleDown();
    const auto updates = published();
    ASSERT_EQ(failuresOf(updates), 1u);
    const auto failure = std::get<LiveUpdate::TranscriptionFailed>(updates.back().value);
    EXPECT_EQ(failure.meetingID, meeting.id);
    EXPECT_EQ(failure.message, AudioFileError::corruptFile().what());
    // The next wake tries again.
    transcriber().wake();
    EXPECT_TRUE(waitUntil([&] { return failuresOf(published()) == 2; }));
}

TEST_F(TranscriberDrainTest, AFailureWhileRecordingEndsTheLiveTranscription) {
    const Meeting live = addMeeting(constant(4096, 0.0f), {}, false);
    store->commitSegments({}, live.id, Segment::Channel::others, 0, 10);
    setLive(live);
    wake();
    ASSERT_TRUE(waitUntilFinished(live.id));
    // Capture goes on: the meeting stays recording, with the error, until the recording ends.
    EXPECT_EQ(stored(live.id)->state, Meeting::State::recording);
    EXPECT_TRUE(stored(live.id)->transcriptionError);
    // Further audio is not taken up while the error stands.
    transcriber().wake();
    settleDown();
    EXPECT_EQ(failuresOf(published()), 1u);
}

TEST_F(TranscriberDrainTest, ACompletedMeetingHasItsCallAudioLabelledAndBecomesReady) {
    const Meeting meeting = addMeeting(speechRuns({4096, 12288}), speechRuns({0, 4096, 4096, 12288}), true);
    diarizer->answer({SpeakerTurn{0, 256, 512}, SpeakerTurn{1, 600, 900}});
    std::vector<std::optional<std::int64_t>> progressAtLabelling;
    diarizer->onCall = [&](const std::filesystem::path& audio) {
        EXPECT_EQ(audio, meeting.others.audioURL);
        const auto row = store->meetingRecord(meeting.id);
        progressAtLabelling = {row->you.processedThroughFrame, row->others.processedThroughFrame};
    };
    wake();
    ASSERT_TRUE(waitUntilFinished(meeting.id));
    EXPECT_EQ(stored(meeting.id)->state, Meeting::State::ready);
    // Only once both channels were processed through everything saved, and only once.
    EXPECT_EQ(diarizer->calls(), 1u);
    EXPECT_EQ(progressAtLabelling, (std::vector<std::optional<std::int64_t>>{16384, 20480}));
    EXPECT_EQ(store->meeting(meeting.id)->speakerTurns,
              (std::vector<SpeakerTurn>{SpeakerTurn{0, 256, 512}, SpeakerTurn{1, 600, 900}}));
    EXPECT_EQ(published().back(), LiveUpdate::state(meeting.id, Meeting::State::ready));
}

TEST_F(TranscriberDrainTest, AFailedLabellingStillMakesTheMeetingReady) {
    const Meeting meeting = addMeeting(speechRuns({4096, 12288}), {}, true);
    diarizer->fail();
    wake();
    ASSERT_TRUE(waitUntilFinished(meeting.id));
    EXPECT_EQ(stored(meeting.id)->state, Meeting::State::ready);
    EXPECT_EQ(diarizer->calls(), 1u);
    EXPECT_TRUE(store->meeting(meeting.id)->speakerTurns.empty());
    EXPECT_EQ(published().back(), LiveUpdate::state(meeting.id, Meeting::State::ready));
}

// The app's own diarizer over a models folder it cannot fill (the hub is off): its model never loads, the
// meeting is still ready without speaker turns, and the log says why.
TEST_F(TranscriberDrainTest, AMeetingWhoseDiarizerCannotLoadIsReadyAndTheLogSaysWhy) {
    const Meeting meeting = addMeeting(speechRuns({4096, 12288}), speechRuns({4096, 12288}), true);
    TemporaryDirectory models;
    Diarizer unloadable(models.path());
    sonqua::HFClient::setOfflineMode(true);
    const std::shared_ptr<void> online(nullptr, [](void*) { sonqua::HFClient::setOfflineMode(false); });
    diarizer->onCall = [&](const std::filesystem::path& audio) { unloadable.turns(audio); };
    platform::LogCapture log;
    wake();
    ASSERT_TRUE(waitUntilFinished(meeting.id));
    EXPECT_EQ(stored(meeting.id)->state, Meeting::State::ready);
    EXPECT_TRUE(store->meeting(meeting.id)->speakerTurns.empty());
    EXPECT_EQ(published().back(), LiveUpdate::state(meeting.id, Meeting::State::ready));
    std::vector<std::string> said;
    for (const auto& entry : log.entries()) {
        if (entry.category == "meeting") {
            said.push_back(entry.message);
        }
    }
    ASSERT_EQ(said.size(), 1u);
    const std::string prefix = "meeting " + meeting.id.uuidString() + " speakers not labelled: ";
    EXPECT_TRUE(said.front().starts_with(prefix)) << said.front();
    EXPECT_NE(said.front().find("nemotron-3-diarization"), std::string::npos) << said.front();
}

} // namespace
} // namespace tamsel::testing
