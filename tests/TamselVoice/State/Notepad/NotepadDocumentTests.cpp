// The notepad document's decisions without a display: notes synchronisation, notices, texts of the two
// phases, the transcript's scroll rules and the panel's frame.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/UserDefaults.h"
#include "TamselVoice/State/Notepad/NotepadDecisions.h"
#include "TamselVoice/State/Notepad/NotepadFrame.h"
#include "TamselVoice/State/Notepad/NotepadNotesSync.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::app {
namespace {

TEST(NotepadNotesSyncTest, FirstShowTakesTheStoredNotesInDisplayForm) {
    NotepadNotesSync sync;
    sync.show("- milk\nplain");
    EXPECT_EQ(sync.notesText(), "• milk\nplain");
    EXPECT_EQ(sync.sentNotes(), "• milk\nplain");
    // Showing stored text is not an edit, so there is nothing to hand on; otherwise merely opening
    // the notepad would cause a save.
    EXPECT_EQ(sync.handOn(), std::nullopt);
}

TEST(NotepadNotesSyncTest, TypingIsHandedOnOnceInMarkdownForm) {
    NotepadNotesSync sync;
    sync.show("");
    // The second bullet is still empty. It has to survive the way to markdown as "- ", because the
    // user may be about to type behind it.
    sync.setNotesText("• milk\n• ");
    EXPECT_EQ(sync.handOn(), "- milk\n- ");
    // What was sent is remembered in display form, the same form as the text being edited,
    // although the caller received markdown.
    EXPECT_EQ(sync.sentNotes(), "• milk\n• ");
    // Handing on marks the text as sent, so a second call without typing in between returns
    // nothing.
    EXPECT_EQ(sync.handOn(), std::nullopt);
}

TEST(NotepadNotesSyncTest, StoredChangeWaitsForUnsentTypingAndEchoesChangeNothing) {
    NotepadNotesSync sync;
    sync.show("- first");

    // Typed but not yet handed on: the typing wins.
    sync.setNotesText("• first typed");
    // False tells the caller that the shown text was left as it is.
    EXPECT_FALSE(sync.storedNotesChanged("- from the main window"));
    EXPECT_EQ(sync.notesText(), "• first typed");

    // Handed on, then the store echoes the own save: nothing changes.
    ASSERT_EQ(sync.handOn(), "- first typed");
    // The echo arrives in markdown, "- first typed", but stands for the display text already held,
    // so it does not count as a change.
    EXPECT_FALSE(sync.storedNotesChanged("- first typed"));
    EXPECT_EQ(sync.notesText(), "• first typed");

    // Everything handed on: a change from elsewhere replaces the text, and is not sent back.
    EXPECT_TRUE(sync.storedNotesChanged("* elsewhere"));
    EXPECT_EQ(sync.notesText(), "• elsewhere");
    EXPECT_EQ(sync.handOn(), std::nullopt);
}

TEST(NotepadDecisionsTest, RecordingOnlyForTheActiveMeetingWhileItRecords) {
    const platform::UUID shown = platform::UUID::random();
    const ActiveMeeting recording{shown, "Sync", platform::Date(), Meeting::State::recording};
    // Each variant departs from the accepted meeting in one respect, its state or its id, so a
    // failure points to the condition that broke.
    ActiveMeeting processing = recording;
    processing.state = Meeting::State::processing;
    ActiveMeeting other = recording;
    other.id = platform::UUID::random();

    EXPECT_TRUE(notepadRecording(recording, shown));
    EXPECT_FALSE(notepadRecording(processing, shown));
    EXPECT_FALSE(notepadRecording(other, shown));
    EXPECT_FALSE(notepadRecording(std::nullopt, shown));
}

TEST(NotepadDecisionsTest, NoticesPutTheSaveFailureFirstAndAtMostOneOther) {
    using Action = NotepadNotice::Action;
    using MicOnly = AppState::MicOnly;
    // The fields between the name and the expectation stand in the order of the parameters of
    // notepadNotices.
    struct NoticeCase {
        const char* name;
        std::optional<std::string> saveFailure;
        bool recording;
        std::optional<MicOnly> micOnly;
        std::optional<std::string> meetingError;
        std::optional<std::string> captureError;
        std::vector<NotepadNotice> expected;
    };
    // The save notice carries the failure text as given, while the gap notice puts "Some audio is
    // missing. " before the capture error.
    const NotepadNotice saveNotice{"Notes not saved.", "Retry saving", Action::retrySaving};
    const NotepadNotice gapNotice{"Some audio is missing. The mic went away.", std::nullopt, Action::none};
    // After the save failure at most one notice follows. While recording, a mic-only state comes
    // before a meeting error, and that before a capture error: "until next call" sets all three
    // and yields one notice. Once recording is over, mic-only and the meeting error no longer
    // count and only the capture error is left.
    const std::vector<NoticeCase> cases = {
        {"nothing", std::nullopt, true, std::nullopt, std::nullopt, std::nullopt, {}},
        {"save failure and capture gap",
         "Notes not saved.",
         false,
         std::nullopt,
         std::nullopt,
         "The mic went away.",
         {saveNotice, gapNotice}},
        {"until next call",
         std::nullopt,
         true,
         MicOnly::untilNextCall,
         "Broken",
         "x",
         {{"Mic only until the next call.", std::nullopt, Action::none}}},
        {"attachable",
         std::nullopt,
         true,
         MicOnly::attachable,
         std::nullopt,
         std::nullopt,
         {{"Mic only. The other side isn’t being recorded.", "Turn on", Action::turnOnCallAudio}}},
        {"meeting error",
         std::nullopt,
         true,
         std::nullopt,
         "Broken",
         "x",
         {{"Broken", std::nullopt, Action::none}}},
        {"after the call only the gap",
         std::nullopt,
         false,
         MicOnly::attachable,
         "Broken",
         "The mic went away.",
         {gapNotice}},
    };
    for (const NoticeCase& item : cases) {
        EXPECT_EQ(notepadNotices(item.saveFailure, item.recording, item.micOnly, item.meetingError,
                                 item.captureError),
                  item.expected)
            << item.name;
    }
}

// The flag passed to each function says whether the meeting is still recording; every text has one
// wording for each phase.
TEST(NotepadDecisionsTest, TextsFollowThePhase) {
    EXPECT_EQ(notepadCloseLabel(true), "Hide notepad, keep recording");
    EXPECT_EQ(notepadCloseLabel(false), "Close notepad");
    EXPECT_EQ(notepadPlaceholder(true), "Start writing. Let everyone know you’re recording.");
    EXPECT_EQ(notepadPlaceholder(false), "Start writing…");
    EXPECT_EQ(notepadEmptyTranscriptTitle(true), "Listening…");
    EXPECT_EQ(notepadEmptyTranscriptTitle(false), "No transcript yet.");
    EXPECT_EQ(notepadEnhancedWaitingDetail(true), "Notes are written when the call ends.");
    EXPECT_EQ(notepadEnhancedWaitingDetail(false), "You can generate notes after the call.");
}

// Fills in nothing but the times, each turn lasting 500 ms. The starts must be given in ascending
// order to resemble a transcript.
std::vector<TranscriptTurn> notepadTurnsAt(std::vector<std::int64_t> starts) {
    std::vector<TranscriptTurn> turns;
    for (const std::int64_t start : starts) {
        TranscriptTurn turn;
        turn.startMs = start;
        turn.endMs = start + 500;
        turns.push_back(turn);
    }
    return turns;
}

TEST(NotepadDecisionsTest, FocusRequestScrollsToTheFirstTurnAtOrAfterIt) {
    const std::vector<TranscriptTurn> turns = notepadTurnsAt({0, 1000, 5000});
    // The start itself counts, so 1000 finds index 1. One millisecond later that turn has already
    // begun and the next one, at 5000, is taken. Past the last start there is no turn to scroll
    // to, and the end times play no part: 5001 lies inside the last turn and still finds none.
    EXPECT_EQ(notepadFocusedTurn(turns, 1000), 1u);
    EXPECT_EQ(notepadFocusedTurn(turns, 1001), 2u);
    EXPECT_EQ(notepadFocusedTurn(turns, 5001), std::nullopt);
    EXPECT_EQ(notepadFocusedTurn({}, 0), std::nullopt);
}

TEST(NotepadDecisionsTest, LiveFollowingOnlyWhileRecordingAndNoRequestIsPending) {
    const std::vector<TranscriptTurn> turns = notepadTurnsAt({0, 1000, 5000});
    // Following means the last turn, index 2 of three. A pending focus request suspends it, since
    // otherwise the view would be pulled to the end before the requested turn is shown.
    EXPECT_EQ(notepadFollowedTurn(turns, true, false), 2u);
    EXPECT_EQ(notepadFollowedTurn(turns, true, true), std::nullopt);
    EXPECT_EQ(notepadFollowedTurn(turns, false, false), std::nullopt);
    EXPECT_EQ(notepadFollowedTurn({}, true, false), std::nullopt);
}

TEST(NotepadFrameTest, FirstFrameStandsAtTheRightEdgeCentred) {
    const platform::Rect wide = NotepadFrame::initial(platform::Rect{0, 0, 1440, 875});
    // Height is three quarters of the screen's, 875 * 0.75 = 656.25, and the rest is halved above
    // and below: (875 - 656.25) / 2 = 109.375. The left edge is 1440 - 440 - 24 = 976, which
    // leaves 24 to the right.
    EXPECT_EQ(wide, (platform::Rect{976, 109.375, 440, 656.25}));
    // Three quarters of 1400 would be 1050, so the upper limit of 900 applies.
    EXPECT_EQ(NotepadFrame::initial(platform::Rect{0, 0, 1440, 1400}).height, 900);
    // On a low screen three quarters would be only 450. The frame gets 552 instead, which is the
    // screen's 600 less 48.
    EXPECT_EQ(NotepadFrame::initial(platform::Rect{0, 0, 1440, 600}).height, 552);
    // Without a screen there is nothing to measure against, so a fixed frame is used.
    EXPECT_EQ(NotepadFrame::initial(std::nullopt), (platform::Rect{200, 200, 440, 620}));
}

TEST(NotepadFrameTest, SavedFrameComesBackWithinTheSizeLimits) {
    tamsel::testing::TemporaryDirectory folder;
    platform::UserDefaults defaults(folder.path() / "defaults.json");
    EXPECT_EQ(NotepadFrame::saved(defaults), std::nullopt);

    NotepadFrame::save(platform::Rect{10, 20, 400, 700}, defaults);
    EXPECT_EQ(NotepadFrame::saved(defaults), (platform::Rect{10, 20, 400, 700}));

    // Written past save() to get a size that is out of range into the defaults. Reading has to
    // apply the limits itself, because the stored value may not come from save().
    defaults.set(NotepadFrame::defaultsKey,
                 nlohmann::json{{"x", 1}, {"y", 2}, {"width", 9000}, {"height", 10}});
    // Width 9000 comes down to 560 and height 10 goes up to 420, while the origin is kept as
    // stored.
    EXPECT_EQ(NotepadFrame::saved(defaults), (platform::Rect{1, 2, 560, 420}));
    // A value that is no frame at all reads like a missing one, so the caller can fall back to the
    // first frame.
    defaults.set(NotepadFrame::defaultsKey, "somewhere");
    EXPECT_EQ(NotepadFrame::saved(defaults), std::nullopt);
}

} // namespace
} // namespace tamsel::app
