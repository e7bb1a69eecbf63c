// Deleting and retrying stored meetings, and the chain of compression passes.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <set>
#include <thread>

#include "tests/Support/TestFiles.h"
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

namespace tamsel::app::testing {
namespace {

// Labels every recording it is given with one turn, except the ones it is told to fail; its model is ready
// unless told otherwise.
class ScriptedDiarizer final : public DiarizerService {
public:
    // Counts each request for the model, also those answered with false, so tests can tell one
    // request per backfill from one per meeting.
    bool warm() override {
        ++warmed;
        return ready;
    }
    std::vector<SpeakerTurn> turns(const std::filesystem::path& audio) override {
        // Noted before the failure is thrown, so `labelled` counts attempts, not successes.
        labelled.push_back(audio);
        if (audio == failing) {
            throw platform::Error("The model could not run.");
        }
        return {SpeakerTurn{0, 0, 1200}};
    }
    void notNeeded() override { ++unneeded; }

    int warmed = 0;
    int unneeded = 0;
    bool ready = true;
    std::filesystem::path failing;
    std::vector<std::filesystem::path> labelled;
};

class MeetingCommandTest : public MeetingCoordinatorTest {
protected:
    MeetingCommandTest() { makeCoordinator(); }

    // Stores a finished meeting of ten minutes. No audio file is written, so a test that wants the
    // meeting labelled must write the others' file itself.
    Meeting readyMeeting() {
        Meeting meeting = insertedMeeting();
        meeting.state = Meeting::State::ready;
        meeting.endedAt = meeting.startedAt.addingSeconds(600);
        store_->update(meeting);
        return meeting;
    }

    std::exception_ptr deleted(const platform::UUID& id) {
        // Starts as an error because null means success; a callback that never ran then cannot
        // pass for a delete that worked.
        std::exception_ptr outcome = std::make_exception_ptr(std::runtime_error("not finished"));
        coordinator_->deleteMeeting(id, [&](const std::exception_ptr& error) { outcome = error; });
        settle();
        return outcome;
    }
};

TEST_F(MeetingCommandTest, DeletingTheRecordingMeetingFailsAndKeepsIt) {
    const Meeting meeting = insertedMeeting();
    // Set directly, without a start: the recorder's active id alone is to make the delete refuse.
    recorder_->active = meeting.id;
    const std::exception_ptr error = deleted(meeting.id);
    ASSERT_NE(error, nullptr);
    try {
        std::rethrow_exception(error);
    } catch (const MeetingCoordinator::DeleteError& refused) {
        EXPECT_EQ(refused.value(), MeetingCoordinator::DeleteError::recording);
        EXPECT_STREQ(refused.what(), "The meeting is still recording.");
    }
    EXPECT_TRUE(store_->meeting(meeting.id).has_value());
}

TEST_F(MeetingCommandTest, ADeleteRemovesBothChannelsWavAndM4aAndSkipsMissingFiles) {
    const Meeting meeting = insertedMeeting();
    std::vector<std::filesystem::path> files;
    // Fills in the order your wav, your m4a, the others' wav, the others' m4a, so the last entry
    // is the one dropped below.
    for (const auto& channel : {meeting.you.audioURL, meeting.others.audioURL}) {
        for (const char* extension : {".wav", ".m4a"}) {
            files.push_back(std::filesystem::path(channel).replace_extension(extension));
        }
    }
    files.pop_back(); // the others' m4a was never made
    for (const auto& file : files) {
        tamsel::testing::writeFile(file, "audio");
    }
    state_.applySelection(WindowSelection::meeting(meeting.id));
    settle();

    EXPECT_EQ(deleted(meeting.id), nullptr);
    for (const auto& file : files) {
        EXPECT_FALSE(std::filesystem::exists(file)) << file;
    }
    EXPECT_EQ(store_->meeting(meeting.id), std::nullopt);
    EXPECT_EQ(state_.selection.get(), std::nullopt);
    // The missing m4a must be passed over without being logged as a failed delete.
    for (const std::string& message : messages()) {
        EXPECT_FALSE(message.starts_with("audio delete failed")) << message;
    }

    // An id the store does not know changes nothing.
    state_.applySelection(WindowSelection::meeting(meeting.id));
    EXPECT_EQ(deleted(meeting.id), nullptr);
    EXPECT_EQ(state_.selection.get(), WindowSelection::meeting(meeting.id));
}

TEST_F(MeetingCommandTest, ARefusedRetryShowsItsErrorForFiveSeconds) {
    // The scripted recorder throws this without looking at the id, so a random one will do.
    recorder_->retryError = std::make_exception_ptr(platform::Error("The audio files are missing."));
    coordinator_->retryTranscript(platform::UUID::random());
    settle();
    EXPECT_EQ(state_.meetingError.get(), "The audio files are missing.");
    // Moves the manual clock only; the error is cleared by work that may arrive a little later in
    // real time, hence settleUntil.
    advance(std::chrono::seconds(5));
    EXPECT_TRUE(settleUntil([&] { return !state_.meetingError.get(); }));
}

TEST_F(MeetingCommandTest, TheBackfillLabelsMeetingsWithAudioAndSkipsThoseItCannot) {
    const auto diarizer = std::make_shared<ScriptedDiarizer>();
    // The fixture's constructor already made a coordinator without a diarizer. It goes first,
    // since makeCoordinator builds the new one before the assignment would destroy the old, and
    // two would then share one state and store.
    coordinator_.reset();
    makeCoordinator(diarizer);
    const Meeting labelled = readyMeeting();
    const Meeting failing = readyMeeting();
    const Meeting silent = readyMeeting(); // its others' audio file was never written
    tamsel::testing::writeFile(labelled.others.audioURL, "audio");
    tamsel::testing::writeFile(failing.others.audioURL, "audio");
    diarizer->failing = failing.others.audioURL;
    bool done = false;
    coordinator_->backfillSpeakerTurns([&] { done = true; });
    settle();
    EXPECT_TRUE(done);
    // One request for the model served both meetings that have audio.
    EXPECT_EQ(diarizer->warmed, 1);
    // The labelled and the failing meeting; the silent one never reached the diarizer.
    EXPECT_EQ(diarizer->labelled.size(), 2u);
    EXPECT_EQ(store_->meeting(labelled.id)->speakerTurns, (std::vector<SpeakerTurn>{{0, 0, 1200}}));
    EXPECT_TRUE(store_->meeting(failing.id)->speakerTurns.empty());
    // Both are listed again for the next backfill.
    std::set<platform::UUID> lacking;
    for (const Meeting& meeting : store_->meetingsLackingSpeakerTurns()) {
        lacking.insert(meeting.id);
    }
    EXPECT_EQ(lacking, (std::set<platform::UUID>{failing.id, silent.id}));

    // A model that cannot be had is asked for once, not again for each meeting.
    diarizer->ready = false;
    done = false;
    coordinator_->backfillSpeakerTurns([&] { done = true; });
    settle();
    EXPECT_TRUE(done);
    EXPECT_EQ(diarizer->warmed, 2);
    EXPECT_EQ(diarizer->labelled.size(), 2u);
}

// The model is fetched only for a meeting it can label: with none stored, or none whose call audio is
// there, the backfill asks for no model and lets a failure it showed go.
TEST_F(MeetingCommandTest, TheBackfillPreparesNoModelWithoutAMeetingToLabel) {
    const auto diarizer = std::make_shared<ScriptedDiarizer>();
    coordinator_.reset();
    makeCoordinator(diarizer);
    const auto backfill = [&] {
        bool done = false;
        coordinator_->backfillSpeakerTurns([&] { done = true; });
        settle();
        EXPECT_TRUE(done);
    };
    backfill();
    const Meeting silent = readyMeeting(); // its others' audio file was never written
    backfill();
    // Two backfills, one over an empty store and one over a silent meeting: neither asked for the
    // model and each reported that it was not needed.
    EXPECT_EQ(diarizer->warmed, 0);
    EXPECT_EQ(diarizer->unneeded, 2);

    const Meeting recorded = readyMeeting();
    tamsel::testing::writeFile(recorded.others.audioURL, "audio");
    // The silent meeting is still stored, but one meeting with audio is enough to need the model.
    // Only that meeting's file is handed over, and the count of unneeded reports does not move.
    backfill();
    EXPECT_EQ(diarizer->warmed, 1);
    EXPECT_EQ(diarizer->unneeded, 2);
    EXPECT_EQ(diarizer->labelled, std::vector<std::filesystem::path>{recorded.others.audioURL});
}

TEST_F(MeetingCommandTest, CompressionPassesRunOneAfterAnotherInTheOrderAsked) {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::string> events;
    bool releaseFirst = false;
    int passes = 0;
    // The coordinator looks up `compress_` at each pass, so setting it after the coordinator was
    // made works. The first pass waits until released; waiting gives up the mutex, so a pass that
    // wrongly overlapped could log its start and be seen.
    compress_ = [&](const Store&) {
        std::unique_lock lock(mutex);
        const int pass = ++passes;
        events.push_back("start " + std::to_string(pass));
        changed.notify_all();
        if (pass == 1) {
            changed.wait(lock, [&] { return releaseFirst; });
        }
        events.push_back("end " + std::to_string(pass));
        changed.notify_all();
    };
    // All three are asked for while the first pass cannot finish, so the other two have to queue.
    for (int call = 0; call < 3; ++call) {
        coordinator_->compressRecordings();
    }
    {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !events.empty(); });
    }
    // Real time for an overlapping pass to show itself before the events are compared.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(events, std::vector<std::string>{"start 1"});
        // Set under the mutex, so the waiting pass cannot miss the change between testing the flag
        // and going to sleep.
        releaseFirst = true;
    }
    changed.notify_all();
    {
        std::unique_lock lock(mutex);
        // Three passes log a start and an end each. The passes use this test's locals by
        // reference, so it must not return before the last one has logged its end.
        changed.wait(lock, [&] { return events.size() == 6; });
        EXPECT_EQ(events,
                  (std::vector<std::string>{"start 1", "end 1", "start 2", "end 2", "start 3", "end 3"}));
    }
}

} // namespace
} // namespace tamsel::app::testing
