/*
 * Checks which single row the indicator shows for a given application state. PillRow::current()
 * settles the recording meeting and the offer and otherwise carries what FallbackRow::current()
 * picks from errors, processing, dictation, notices and speech, in an order of precedence. The
 * tests set tracked fields one after another on one shared state, so a field left set carries over
 * into the next step and has to be cleared where it would win. The row's kind then gives the raw
 * value used in logs, and supportsNotch() says whether the row may leave the bottom pill.
 */
#include "TamselVoice/State/Indicator/PillRow.h"

#include <limits>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using Kind = PillRow::Kind;

class PillRowTest : public AppStateTest {
protected:
    // Each call describes the same meeting with the same ID and start, so rows built from it
    // compare equal and closing its notepad by ID matches.
    ActiveMeeting meeting(Meeting::State state = Meeting::State::recording) {
        return ActiveMeeting{meetingID_, "Weekly sync", startedAt_, state};
    }
    // A recording meeting whose notepad the user closed.
    void recordWithNotepadClosed() {
        state_.activeMeeting.set(meeting());
        // The notepad counts as closed only for the meeting with this ID, so it has to be the
        // active meeting's own.
        state_.notepadClosedID.set(meetingID_);
    }

    platform::UUID meetingID_ = platform::UUID::random();
    platform::Date startedAt_ = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
};

// The status takes the dictation's outcome first, then the meeting error, then the notice. A
// failed dictation gives "No speech" even with "Mic blocked" and "Hi" set; listening has no
// outcome, so there the error shows.
TEST_F(PillRowTest, ARecordingMeetingWithTheNotepadClosedShowsTheMeetingRowWithTheDictationsOutcome) {
    struct StatusCase {
        const char* name;
        DictationState dictation;
        std::optional<std::string> meetingError;
        std::optional<std::string> notice;
        std::optional<std::string> status;
    };
    const StatusCase cases[] = {
        {"failed", DictationState::Failed{"No speech"}, "Mic blocked", "Hi", "No speech"},
        {"copied", DictationState::Copied{4}, "Mic blocked", std::nullopt, "Copied"},
        {"cancelled", DictationState::Cancelled{}, std::nullopt, std::nullopt, "Cancelled"},
        {"pasted with caption", DictationState::Pasted{3, "Fixed"}, "Mic blocked", std::nullopt, "Fixed"},
        // The caption decides even when it is absent: the error is not consulted.
        {"pasted without caption", DictationState::Pasted{3, std::nullopt}, "Mic blocked", "Hi",
         std::nullopt},
        {"meeting error", DictationState::Listening{-30, false}, "Mic blocked", "Hi", "Mic blocked"},
        {"notice", DictationState::Idle{}, std::nullopt, "Hi", "Hi"},
        {"nothing", DictationState::Idle{}, std::nullopt, std::nullopt, std::nullopt},
    };
    recordWithNotepadClosed();
    // Not a default that can be ignored: the row carries this value, and the comparison below
    // expects it.
    state_.meetingMicOnly.set(AppState::MicOnly::attachable);
    for (const StatusCase& item : cases) {
        state_.dictation.set(item.dictation);
        state_.meetingError.set(item.meetingError);
        state_.notice.set(item.notice);
        const auto row = PillRow::current(state_);
        // Stops the test here, since the checks after it dereference the row.
        ASSERT_TRUE(row) << item.name;
        EXPECT_EQ(*row, PillRow(PillRow::MeetingRecording{startedAt_, item.dictation,
                                                          AppState::MicOnly::attachable, item.status}))
            << item.name;
        EXPECT_EQ(row->kind(), Kind::meetingRecording);
        // The meeting row refuses the notch by itself, even when no active meeting is passed in.
        EXPECT_FALSE(row->supportsNotch(std::nullopt));
    }
}

// Unlike the tests that close the notepad, the meeting's ID is not marked closed here. The notepad
// is then up, the meeting row gives way to the dictation's, and the error is left out of it.
TEST_F(PillRowTest, WhileTheNotepadShowsTheRecordingTheDictationRowShowsWithoutTheMeetingError) {
    state_.activeMeeting.set(meeting());
    state_.meetingError.set("Mic blocked");
    state_.dictation.set(DictationState::Listening{-20, false});
    ASSERT_TRUE(state_.notepad());
    EXPECT_EQ(PillRow::current(state_),
              PillRow(FallbackRow(FallbackRow::DictationActive{state_.dictation.get()})));
}

// The offer wins over the plain permission row that a meeting error would otherwise give, and
// takes the error along. Its title comes from the calendar event alone; without an event there is
// none, and "Zoom" does not stand in for it.
TEST_F(PillRowTest, AnOfferShowsItsEventTitleAndTheMeetingError) {
    CalendarMeeting event;
    event.title = "Design review";
    state_.offer.set(Offer{"Zoom", event});
    state_.meetingError.set("Mic blocked");
    EXPECT_EQ(PillRow::current(state_), PillRow(PillRow::Offer{"Design review", "Mic blocked"}));
    state_.offer.set(Offer{"Zoom", std::nullopt});
    state_.meetingError.set(std::nullopt);
    EXPECT_EQ(PillRow::current(state_), PillRow(PillRow::Offer{std::nullopt, std::nullopt}));
    EXPECT_EQ(PillRow::current(state_)->kind(), Kind::offer);
}

// Walks down the order of precedence. Each step clears or replaces what the one before it set,
// because a field higher up would hide the row being checked.
TEST_F(PillRowTest, TheFallbackRowFollowsErrorProcessingDictationNoticeAndSpeech) {
    // The meeting error comes before the dictation when no notepad shows a recording.
    state_.meetingError.set("Mic blocked");
    state_.dictation.set(DictationState::Listening{-20, false});
    EXPECT_EQ(FallbackRow::current(state_), FallbackRow(FallbackRow::PermissionMissing{"Mic blocked"}));
    state_.meetingError.set(std::nullopt);

    // A meeting being finished shows only while no notepad is up.
    state_.activeMeeting.set(meeting(Meeting::State::processing));
    state_.dictation.set(DictationState::Idle{});
    EXPECT_EQ(FallbackRow::current(state_), FallbackRow(FallbackRow::MeetingProcessing{}));
    // An ended meeting also brings the notepad up, which hides the processing row. The state is
    // otherwise idle, so no row is left.
    state_.notepadEnded.set(EndedMeeting{meetingID_, "Weekly sync", startedAt_, startedAt_});
    ASSERT_TRUE(state_.notepad());
    EXPECT_EQ(FallbackRow::current(state_), std::nullopt);
    // The notepad hides only the processing row; a dictation's outcome is still shown above it.
    state_.dictation.set(DictationState::Copied{2});
    EXPECT_EQ(FallbackRow::current(state_), FallbackRow(FallbackRow::DictationCopied{}));
    // Both go, so that the table below depends on the dictation alone.
    state_.activeMeeting.set(std::nullopt);
    state_.notepadEnded.set(std::nullopt);

    struct DictationCase {
        DictationState dictation;
        std::optional<FallbackRow> row;
        std::optional<Kind> kind;
    };
    // A paste with a caption becomes a caption row; one without stays an active dictation of kind
    // dictationPasted. Idle comes last and gives no row, which also leaves the state ready for the
    // notice.
    const DictationCase dictationCases[] = {
        {DictationState::Transcribing{}, FallbackRow::DictationActive{DictationState::Transcribing{}},
         Kind::dictationTranscribing},
        {DictationState::Pasted{3, ""}, FallbackRow::DictationCaption{""}, Kind::dictationCaption},
        {DictationState::Pasted{3, std::nullopt},
         FallbackRow::DictationActive{DictationState::Pasted{3, std::nullopt}}, Kind::dictationPasted},
        {DictationState::Failed{"No speech"}, FallbackRow::DictationFailed{"No speech"},
         Kind::dictationFailed},
        {DictationState::Cancelled{}, FallbackRow::DictationCancelled{}, Kind::dictationCancelled},
        {DictationState::Idle{}, std::nullopt, std::nullopt},
    };
    for (const DictationCase& item : dictationCases) {
        state_.dictation.set(item.dictation);
        EXPECT_EQ(FallbackRow::current(state_), item.row) << item.dictation.description();
        const auto row = PillRow::current(state_);
        // An idle dictation has no row, so the kind is taken only when there is one.
        EXPECT_EQ(row ? std::optional(row->kind()) : std::nullopt, item.kind) << item.dictation.description();
    }

    state_.notice.set("Saved");
    EXPECT_EQ(FallbackRow::current(state_), FallbackRow(FallbackRow::Notice{"Saved"}));
    state_.notice.set(std::nullopt);

    state_.speech.set(SpeechReadiness::Failed{"disk full"});
    EXPECT_EQ(FallbackRow::current(state_), FallbackRow(FallbackRow::SpeechFailed{"disk full"}));
    state_.speech.set(SpeechReadiness::Warming{});
    EXPECT_EQ(PillRow::current(state_)->kind(), Kind::speechWarming);
    // Both Ready and Missing give no row: a model that is merely absent is not announced here,
    // only one that is downloading, warming or failed.
    state_.speech.set(SpeechReadiness::Ready{});
    EXPECT_EQ(PillRow::current(state_), std::nullopt);
    state_.speech.set(SpeechReadiness::Missing{});
    EXPECT_EQ(PillRow::current(state_), std::nullopt);
}

// The failed row says what happened to the model before the engine's cause: files that could not be had
// "didn't download"; files that are there but whose runtime cannot be opened did download.
TEST_F(PillRowTest, AFailedSpeechRowLeadsWithWhatHappenedToTheModel) {
    // The causes are complete sentences, because the caption puts its own sentence in front and
    // leaves the cause unchanged.
    const std::string runtime = "ONNX Runtime (libonnxruntime.so.1) is not installed: not found. Run "
                                "scripts/install-deps to fetch it.";
    // The flag in Failed picks the opening: true gives "didn't download", false gives "couldn't
    // start".
    struct Case {
        SpeechReadiness::Failed failed;
        std::string caption;
    };
    const std::vector<Case> cases{
        {{"", true}, "Speech model didn't download. Trying again when you're online."},
        {{"This computer is offline: the speech model downloads as soon as the network is back.", true},
         "Speech model didn't download. This computer is offline: the speech model downloads as soon as the "
         "network is back."},
        {{runtime, false}, "Speech couldn't start. " + runtime},
        {{runtime + " Tried 2 times.", false}, "Speech couldn't start. " + runtime + " Tried 2 times."},
    };
    for (const Case& test : cases) {
        state_.speech.set(test.failed);
        const std::optional<FallbackRow> row = FallbackRow::current(state_);
        // Points into row, which therefore has to outlive it. It is null both when there is no row
        // and when the row is of another type.
        const auto* failed = row ? std::get_if<FallbackRow::SpeechFailed>(&row->value()) : nullptr;
        ASSERT_NE(failed, nullptr) << test.caption;
        EXPECT_EQ(failed->caption(), test.caption);
    }
}

// A voice-activity model that cannot be had is said once speech itself has nothing to say, with what it
// means for dictation and meetings, and goes once the model loads.
TEST_F(PillRowTest, AVoiceActivityModelThatCannotBeHadIsSaidOnceSpeechIsReady) {
    const std::string cause = "This computer is offline: the model that finds speech in meetings downloads "
                              "as soon as the network is back.";
    state_.voiceActivityModel.set(ModelDownloadNotice{.unavailable = cause});
    // With both set, the speech failure wins; the voice-activity row appears only after speech
    // turns Ready.
    state_.speech.set(SpeechReadiness::Failed{"disk full"});
    EXPECT_EQ(PillRow::current(state_)->kind(), Kind::speechFailed);
    state_.speech.set(SpeechReadiness::Ready{});
    const std::optional<PillRow> row = PillRow::current(state_);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->kind(), Kind::voiceActivityUnavailable);
    EXPECT_EQ(row->kind().rawValue(), "vadFail");
    const std::optional<FallbackRow> fallback = FallbackRow::current(state_);
    // Checks the row and then its type, since the caption below is read through the returned
    // pointer.
    ASSERT_TRUE(fallback && fallback->get<FallbackRow::VoiceActivityUnavailable>());
    EXPECT_EQ(fallback->get<FallbackRow::VoiceActivityUnavailable>()->caption(),
              "Meetings can't be transcribed yet; dictation works. " + cause);
    // A failed dictation also wins over this row, which comes back into play once the dictation is
    // idle.
    state_.dictation.set(DictationState::Failed{"Microphone unavailable"});
    EXPECT_EQ(PillRow::current(state_)->kind(), Kind::dictationFailed);
    state_.dictation.set(DictationState::Idle{});
    // A notice without an unavailable cause counts as nothing to say, so the row goes.
    state_.voiceActivityModel.set(ModelDownloadNotice{});
    EXPECT_EQ(PillRow::current(state_), std::nullopt);
}

// The percent is cut, not rounded, so 0.999 gives 99 and only a full download reads 100. Values
// outside the range are clamped: 1.7 gives 100 and -0.3 gives 0. Converting NaN or infinity to int
// is undefined in C++, so they need handling before the conversion; both give 0, infinity too,
// rather than 100.
TEST_F(PillRowTest, DownloadPercentTruncatesAndStaysWithinAHundred) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    struct PercentCase {
        double fraction;
        int percent;
    };
    for (const PercentCase& item :
         {PercentCase{0.4567, 45}, PercentCase{0.999, 99}, PercentCase{1, 100}, PercentCase{1.7, 100},
          PercentCase{-0.3, 0}, PercentCase{nan, 0}, PercentCase{infinity, 0}}) {
        state_.speech.set(SpeechReadiness::Downloading{item.fraction});
        const auto row = PillRow::current(state_);
        ASSERT_TRUE(row) << item.fraction;
        EXPECT_EQ(*row, PillRow(FallbackRow(FallbackRow::SpeechDownloading{item.percent}))) << item.fraction;
        EXPECT_EQ(row->kind().rawValue(), "download");
    }
}

// Each of the three changes must be noticed once. If the decision read one of these fields
// untracked, a change to it would leave an outdated row on the screen.
TEST_F(PillRowTest, TheRowReadsTheFieldsItDependsOn) {
    Notices notices([&] { PillRow::current(state_); });
    state_.speech.set(SpeechReadiness::Warming{});
    state_.notice.set("Saved");
    state_.offer.set(Offer{"Zoom", std::nullopt});
    EXPECT_EQ(notices.count(), 3);
}

TEST(PillRowKindTests, RawValuesAreShortAndParseBack) {
    // The raw value differs from the enumerator's name, so the name itself does not parse.
    EXPECT_EQ(Kind::fromRawValue("speechFailed"), std::nullopt);
    EXPECT_EQ(Kind::fromRawValue("speechFail"), Kind::speechFailed);
    EXPECT_EQ(Kind(Kind::dictationListening).rawValue(), "listen");
    EXPECT_EQ(Kind(Kind::permissionMissing).rawValue(), "permission");
    EXPECT_EQ(Kind::fromRawValue("vadFail"), Kind::voiceActivityUnavailable);
    // Goes by number from 0 up to voiceActivityUnavailable, so a kind added after that one would
    // not be covered until the bound is moved.
    for (int index = 0; index <= static_cast<int>(Kind::voiceActivityUnavailable); ++index) {
        const Kind kind(static_cast<Kind::Case>(index));
        EXPECT_EQ(Kind::fromRawValue(kind.rawValue()), kind);
    }
    // A row the decision never builds still has a kind.
    const PillRow copied = FallbackRow(FallbackRow::DictationActive{DictationState::Copied{1}});
    EXPECT_EQ(copied.kind(), Kind::dictationPasted);
}

// Two conditions have to hold: the row is a dictation that is listening, transcribing or pasted
// without a caption, and no meeting is active. The meeting here is only being processed, and that
// is already enough to refuse the notch.
TEST(PillRowNotchTests, OnlyADictationInProgressOutsideAMeetingMayUseTheNotch) {
    const ActiveMeeting active{platform::UUID::random(), "Sync", platform::Date(),
                               Meeting::State::processing};
    struct NotchCase {
        PillRow row;
        bool supported;
    };
    // Pasted and Copied inside DictationActive share the kind dictationPasted, yet only Pasted may
    // use the notch. The answer therefore cannot be derived from the kind alone.
    const NotchCase cases[] = {
        {FallbackRow(FallbackRow::DictationActive{DictationState::Listening{-20, true}}), true},
        {FallbackRow(FallbackRow::DictationActive{DictationState::Transcribing{}}), true},
        {FallbackRow(FallbackRow::DictationActive{DictationState::Pasted{1, std::nullopt}}), true},
        {FallbackRow(FallbackRow::DictationActive{DictationState::Copied{1}}), false},
        {FallbackRow(FallbackRow::DictationCaption{"x"}), false},
        {FallbackRow(FallbackRow::SpeechWarming{}), false},
        {PillRow::Offer{}, false},
    };
    for (const NotchCase& item : cases) {
        EXPECT_EQ(item.row.supportsNotch(std::nullopt), item.supported) << item.row.kind().rawValue();
        EXPECT_FALSE(item.row.supportsNotch(active)) << item.row.kind().rawValue();
    }
}

} // namespace
} // namespace tamsel::app::testing
