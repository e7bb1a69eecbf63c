// The meeting page's notes binding, renaming, copy, reveal and status actions, on a real UI state.
#include "TamselVoice/State/Detail/MeetingPageModel.h"

#include <fstream>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/FakeFileViewer.h"
#include "TamselVoice/State/Detail/MeetingPageValues.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app {
namespace {

class MeetingPageModelTest : public testing::AppStateTest {
protected:
    // insertedMeeting comes from the base class, whose state is built before meeting_. The lambdas
    // hold this, so actions_ must not be called once the fixture is gone.
    MeetingPageModelTest() : meeting_(insertedMeeting()) {
        actions_.renameMeeting = [this](const platform::UUID& id, const std::string& title) {
            // ASSERT_EQ returns from the lambda on a mismatch, so a rename for another meeting
            // fails the test and is not recorded.
            ASSERT_EQ(id, meeting_.id);
            renames_.push_back(title);
        };
        actions_.enhanceMeeting = [this](const platform::UUID&) { calls_.push_back("enhance"); };
        actions_.retryTranscript = [this](const platform::UUID&) { calls_.push_back("retryTranscript"); };
        actions_.retrySpeakerLabels = [this] { calls_.push_back("retrySpeakerLabels"); };
    }

    // Builds a loaded meeting without segments, speaker turns or an enhancement; tests add those
    // to the returned copy. The revision matters when an enhancement is added, as that carries the
    // revision it was made from.
    Store::WholeMeeting whole(const std::string& userNotes, std::int64_t revision = 1) const {
        Store::WholeMeeting whole;
        whole.meeting = meeting_;
        whole.notes.meetingID = meeting_.id;
        whole.notes.userNotes = userNotes;
        whole.notes.revision = revision;
        return whole;
    }

    // The rename action only records titles, so this meeting keeps the title it was inserted with
    // through each test.
    const Meeting meeting_;
    WindowActions actions_;
    std::vector<std::string> renames_;
    std::vector<std::string> calls_;
};

TEST_F(MeetingPageModelTest, StoredNotesShowInDisplayFormAndOnlyTypingIsSavedOnce) {
    MeetingPageModel model(state_, actions_, whole("- a"), std::nullopt);
    model.show();
    EXPECT_EQ(model.notesText(), "\u2022 a");
    // The editor taking the loaded text over reports it back: nothing to save.
    model.editorChanged("\u2022 a");
    // The edit revision counts what the user typed, so it stays at 0 while the editor merely
    // repeats the loaded text.
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 0);

    model.editorChanged("\u2022 ab");
    // One edit moves the revision by one and queues the text in its stored form, with "- " in
    // place of the bullet.
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 1);
    EXPECT_EQ(state_.pendingNotes.get().at(NotesTarget::meeting(meeting_.id)), "- ab");
    // The save coming back through the state is the page's own text: the editor is left alone.
    EXPECT_FALSE(model.update(whole("- ab", 2), 0, std::nullopt));
    EXPECT_EQ(model.notesText(), "\u2022 ab");
    model.editorChanged("\u2022 ab");
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 1);

    // Notes written in the notepad replace the editor's text, which holds nothing unsent.
    EXPECT_TRUE(model.update(whole("- z", 3), 0, std::nullopt));
    EXPECT_EQ(model.notesText(), "\u2022 z");
    // Taking over the replaced text makes the editor report it, like the first load. The revision
    // stays at 1, or notes from elsewhere would be saved back as if typed here.
    model.editorChanged("\u2022 z");
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 1);
}

TEST_F(MeetingPageModelTest, AMeetingWithoutNotesSavesNothingUntilTheUserTypes) {
    MeetingPageModel model(state_, actions_, whole("", 0), std::nullopt);
    model.show();
    // Empty notes follow the same rule: an editor reporting the empty text it was given is not an
    // edit, so nothing is stored for a meeting that never had notes.
    model.editorChanged("");
    EXPECT_EQ(model.notesText(), "");
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 0);
}

TEST_F(MeetingPageModelTest, ReturnRenamesOnceToTheTrimmedTitle) {
    MeetingPageModel model(state_, actions_, whole(""), std::nullopt);
    model.title().begin(meeting_.title);
    EXPECT_EQ(model.title().draft(), "Weekly sync");
    // The draft is trimmed before it is compared with the current title, so added spaces alone are
    // no rename.
    model.title().setDraft("  Weekly sync  ");
    model.commitTitle();
    EXPECT_TRUE(renames_.empty()) << "the unchanged title";

    struct Case {
        const char* draft;
        std::vector<std::string> renames;
    };
    // Spaces, tabs and line breaks are cut at both ends. A draft with nothing left keeps the old
    // title instead of renaming the meeting to an empty one.
    for (const Case& item : {Case{"  Planning \t\n", {"Planning"}}, Case{" \n ", {}}, Case{"", {}}}) {
        renames_.clear();
        model.title().begin(meeting_.title);
        model.title().setDraft(item.draft);
        model.commitTitle(); // Return
        // The first commit ends the editing, so the second finds no draft to send. Without that,
        // each Return would rename twice.
        model.commitTitle(); // the focus loss that follows it
        EXPECT_FALSE(model.title().editing());
        EXPECT_EQ(renames_, item.renames) << "draft «" << item.draft << "»";
    }

    renames_.clear();
    model.title().begin(meeting_.title);
    model.title().setDraft("Planning");
    // Cancelling ends the editing and drops the draft, so the commit caused by the focus loss has
    // nothing to rename to.
    model.title().cancel(); // Escape
    model.commitTitle();    // then the focus goes
    EXPECT_TRUE(renames_.empty());
}

TEST_F(MeetingPageModelTest, CopyTakesTheEditorsNotesAfterTypingElseTheCurrentCloudNotes) {
    Store::WholeMeeting written = whole("- budget", 3);
    // The enhancement was made from revision 3, the same as the notes, and so counts as current.
    // That is why the first copy contains its summary.
    written.notes.enhancement = MeetingNotes::Enhancement::Done{"## Summary", platform::Date(), 3};
    MeetingPageModel model(state_, actions_, written, std::nullopt);
    model.show();
    platform::FakePasteboard pasteboard;
    EXPECT_NE(model.copy(pasteboard).find("## Summary"), std::string::npos);

    // Typing makes the summary out of date at once, before any save has come back through update.
    // The next copy therefore takes the editor's text, turned back to the stored "- " form.
    model.editorChanged("\u2022 budget\n\u2022 hiring");
    const std::string document = model.copy(pasteboard);
    EXPECT_EQ(document.find("## Summary"), std::string::npos);
    EXPECT_NE(document.find("- budget\n- hiring"), std::string::npos);
    EXPECT_TRUE(document.starts_with("# Weekly sync")) << document;
    // Two copies leave one item, so the second replaced the first. The count is asserted before
    // items()[0] is read.
    ASSERT_EQ(pasteboard.items().size(), 1U);
    EXPECT_EQ(pasteboard.items()[0].types[0],
              std::make_pair(std::string(platform::Pasteboard::plainTextType), document));
}

TEST_F(MeetingPageModelTest, AfterEachLoadTheModelHoldsTheMeetingLoadedAndItsDuration) {
    using Channel = Segment::Channel;
    const auto segment = [&](std::int64_t startMs, std::int64_t endMs) {
        return testing::wordSegment(meeting_.id, Channel::you, startMs, endMs, "words");
    };
    Store::WholeMeeting load = whole("");
    MeetingPageModel model(state_, actions_, load, std::nullopt);
    struct Step {
        const char* name;
        std::function<void(std::vector<Segment>&)> change;
    };
    // The steps build on one another, each changing the list the last one left. The latest segment
    // end goes 9,000, then 9,000 again although the newest segment ends at 3,000, then 12,000
    // twice, then down to 700, then none. A running maximum that can only grow would fail at the
    // fifth step.
    const std::vector<Step> steps{
        {"the first segments",
         [&](auto& list) {
             list = {segment(0, 4'000), segment(1'000, 9'000)};
         }},
        {"one more, ending before the latest end",
         [&](auto& list) { list.push_back(segment(2'000, 3'000)); }},
        {"one placed before the last",
         [&](auto& list) { list.insert(list.end() - 1, segment(1'500, 12'000)); }},
        {"the tail replaced", [&](auto& list) { list.back() = segment(2'000, 2'500); }},
        {"all replaced", [&](auto& list) { list = {segment(500, 700)}; }},
        {"none left", [&](auto& list) { list.clear(); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const std::vector<Segment> before = load.segments;
        step.change(load.segments);
        std::size_t kept = 0;
        // Counts the leading segments that are unchanged, which is what update expects as its
        // second argument. With three segments and one placed before the last, kept is 2, so the
        // model has to take everything from index 2 anew.
        while (kept < before.size() && kept < load.segments.size() && before[kept] == load.segments[kept]) {
            ++kept;
        }
        model.update(load, kept, std::nullopt);
        // Comparing the whole value shows that the kept front and the new tail were joined
        // correctly. The duration is then held against a fresh calculation over all segments.
        EXPECT_EQ(model.whole(), load);
        EXPECT_EQ(model.durationMs(), MeetingPageValues::durationMs(load.meeting, load.segments));
    }
    load.meeting.endedAt = load.meeting.startedAt.addingSeconds(61);
    // No segment changes here, only the meeting's end, and the duration must still follow: 61
    // seconds is 61,000 milliseconds.
    model.update(load, load.segments.size(), std::nullopt);
    EXPECT_EQ(model.durationMs(), 61'000);
}

TEST_F(MeetingPageModelTest, CopyAndDeleteWaitWhileTheMeetingIsActive) {
    // A meeting that is still processing is active but not live: recording has stopped, yet copy
    // and delete stay off until there is no active meeting.
    const ActiveMeeting stopped{meeting_.id, meeting_.title, meeting_.startedAt, Meeting::State::processing};
    MeetingPageModel model(state_, actions_, whole(""), stopped);
    EXPECT_FALSE(model.copyAndDeleteEnabled());
    EXPECT_FALSE(model.live());
    model.update(whole(""), 0,
                 ActiveMeeting{meeting_.id, meeting_.title, meeting_.startedAt, Meeting::State::recording});
    EXPECT_TRUE(model.live());
    model.update(whole(""), 0, std::nullopt);
    EXPECT_TRUE(model.copyAndDeleteEnabled());
}

TEST_F(MeetingPageModelTest, RevealShowsTheExistingFilesElseTheirFolder) {
    MeetingPageModel model(state_, actions_, whole(""), std::nullopt);
    platform::FakeFileViewer viewer;
    // Neither sound file exists yet, so the request names no file and only the folder.
    model.reveal(viewer);
    // The temporary stream closes at the end of the statement, so the file is on disk before the
    // next reveal looks for it.
    std::ofstream(meeting_.others.audioURL) << "RIFF";
    model.reveal(viewer);
    std::ofstream(meeting_.you.audioURL) << "RIFF";
    model.reveal(viewer);
    // The files are listed with the you channel first, although its file was created last; the
    // order does not follow creation.
    const std::filesystem::path folder = meeting_.you.audioURL.parent_path();
    EXPECT_EQ(viewer.requests(), (std::vector<platform::FakeFileViewer::Request>{
                                     {{}, folder},
                                     {{meeting_.others.audioURL}, folder},
                                     {{meeting_.you.audioURL, meeting_.others.audioURL}, folder},
                                 }));
}

TEST_F(MeetingPageModelTest, StatusActionsGoToTheWindowOrToTheEnhancedTab) {
    MeetingPageModel model(state_, actions_, whole(""), std::nullopt);
    using Action = MeetingLifecycle::Action;
    // Four of the five actions lead to the same enhanceMeeting call; only retryTranscript has its
    // own. The calls are recorded in order, so the list also shows that each action makes exactly
    // one.
    for (Action action : {Action::generate, Action::refresh, Action::retryNotes, Action::retrySaving,
                          Action::retryTranscript}) {
        model.perform(action);
    }
    EXPECT_EQ(calls_,
              (std::vector<std::string>{"enhance", "enhance", "enhance", "enhance", "retryTranscript"}));
    // viewNotes changes the page tab in the shared state itself and needs no window action.
    model.perform(Action::viewNotes);
    EXPECT_EQ(state_.pageTab.get(), PageTab::enhanced);
}

TEST_F(MeetingPageModelTest, AMeetingWithoutSpeakerLabelsSaysWhyOrHowFarTheirModelHasDownloaded) {
    Store::WholeMeeting ready = whole("");
    ready.meeting.state = Meeting::State::ready;
    MeetingPageModel model(state_, actions_, ready, std::nullopt);
    EXPECT_EQ(model.speakerLabelsNotice(), std::nullopt);

    // The download's progress moves on the page as it arrives, in whole percent.
    for (const auto& [fraction, text] : std::vector<std::pair<double, std::string>>{
             {0.0, "0%"}, {0.257, "25%"}, {0.5, "50%"}, {1.0, "100%"}}) {
        // The model is not updated between these values, so it must read the notice from the state
        // each time it is asked. The percentage is cut and not rounded: 0.257 gives 25%, where
        // rounding would give 26%.
        state_.speakerLabelling.set(ModelDownloadNotice{.downloading = fraction});
        EXPECT_EQ(model.speakerLabelsNotice(), "Downloading the model that labels speakers: " + text);
    }

    const std::string refused =
        "The model hub refused the download of nvidia/diarizer (HTTP 404). A later try "
        "may work; the app tries again by itself.";
    const std::string offline = "This computer is offline: the model that labels speakers downloads as soon "
                                "as the network is back.";
    for (const std::string& cause : {refused, offline}) {
        // The cause is added word for word after the fixed opening sentence, so it has to read as
        // a full sentence by itself.
        state_.speakerLabelling.set(ModelDownloadNotice{.unavailable = cause});
        EXPECT_EQ(model.speakerLabelsNotice(), "Speaker labels are unavailable. " + cause);
    }

    // A meeting still recording, or one already labelled, has nothing to say about it.
    Store::WholeMeeting recording = ready;
    // The unavailable notice from the loop is still set here and in the labelled case below, so
    // the silence comes from the meeting and not from the notice.
    recording.meeting.state = Meeting::State::recording;
    model.update(recording, 0, std::nullopt);
    EXPECT_EQ(model.speakerLabelsNotice(), std::nullopt);
    Store::WholeMeeting labelled = ready;
    // A single speaker turn is enough for the meeting to count as labelled.
    labelled.speakerTurns = {SpeakerTurn{0, 0, 1000}};
    model.update(labelled, 0, std::nullopt);
    EXPECT_EQ(model.speakerLabelsNotice(), std::nullopt);

    // Loaded at last: the notice goes.
    model.update(ready, 0, std::nullopt);
    // The ready meeting without labels is back first, so it is the empty notice, neither
    // downloading nor unavailable, that silences the page.
    state_.speakerLabelling.set(ModelDownloadNotice{});
    EXPECT_EQ(model.speakerLabelsNotice(), std::nullopt);
}

// "Try again" shows only beside a notice that the labels are unavailable, and asks for one more try.
TEST_F(MeetingPageModelTest, UnavailableSpeakerLabelsOfferToTryAgain) {
    Store::WholeMeeting ready = whole("");
    ready.meeting.state = Meeting::State::ready;
    Store::WholeMeeting recording = ready;
    recording.meeting.state = Meeting::State::recording;
    const ModelDownloadNotice unavailable{.unavailable = "The model hub refused the download."};
    struct Case {
        const char* name;
        // The rows refer to ready and recording without copying them, so both must be declared
        // before the table and left unchanged while it is in use.
        const Store::WholeMeeting& meeting;
        ModelDownloadNotice labelling;
        bool offered;
    };
    // Each row but the first breaks one condition: the model is downloading, is already loaded, or
    // the meeting is still recording. A retry is offered only for a finished meeting whose labels
    // are unavailable.
    for (const Case& test : std::vector<Case>{{"unavailable", ready, unavailable, true},
                                              {"downloading", ready, {.downloading = 0.4}, false},
                                              {"loaded", ready, {}, false},
                                              {"still recording", recording, unavailable, false}}) {
        SCOPED_TRACE(test.name);
        state_.speakerLabelling.set(test.labelling);
        MeetingPageModel model(state_, actions_, test.meeting, std::nullopt);
        EXPECT_EQ(model.offersSpeakerLabelsRetry(), test.offered);
    }

    state_.speakerLabelling.set(unavailable);
    MeetingPageModel model(state_, actions_, ready, std::nullopt);
    // The request goes straight to the window's action and is recorded once.
    model.retrySpeakerLabels();
    EXPECT_EQ(calls_, std::vector<std::string>{"retrySpeakerLabels"});
}

} // namespace
} // namespace tamsel::app
