/*
 * Checks the functions that turn stored and calendar data into what the home, meeting, search and
 * dictation pages show, and the resting shape of the live bars. Small builders make dictations and
 * meetings around one fixed moment in Berlin, and each test passes them in and compares the
 * returned labels, rows or groups. "Now", the calendar, the app name lookup and the active
 * recording are handed over as arguments, so most results can be stated exactly. The bars are the
 * exception: their waveform object carries state from frame to frame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Core/Meetings/RecordingFailureText.h"
#include "TamselVoice/State/Pages/HomePageModel.h"
#include "TamselVoice/State/Pages/ListPagesModel.h"
#include "TamselVoice/State/Pages/LiveBarsShape.h"
#include "TamselVoice/State/Pages/MeetingRowsModel.h"
#include "tests/Support/ScopedUserLocale.h"

namespace tamsel::app {
namespace {

const platform::Calendar pagesCalendar = *platform::Calendar::inTimeZone("Europe/Berlin");
// 2025-06-10 14:00 in Berlin.
const platform::Date pagesNow = *platform::Date::fromStoreText("2025-06-10 12:00:00");

// Moves to the other day first and sets the clock time there, so pagesAt(9, 0, 1) is 9:00 on June
// 11 and an offset of -1 lands on June 9.
platform::Date pagesAt(int hour, int minute = 0, int dayOffset = 0) {
    return pagesCalendar.atTime(pagesCalendar.addingDays(dayOffset, pagesNow), hour, minute);
}

// Leaving out the clean text stands for a dictation that has only its raw text. Each one gets its
// own random ID, so a test that needs the same dictation twice must copy it.
Dictation pagesDictation(platform::Date createdAt, std::string raw, std::optional<std::string> clean = {}) {
    Dictation dictation;
    dictation.id = platform::UUID::random();
    dictation.createdAt = createdAt;
    dictation.rawText = std::move(raw);
    dictation.cleanText = std::move(clean);
    return dictation;
}

// Title and attendee are the same for each meeting, so tests tell them apart by ID and times.
CalendarMeeting pagesMeeting(std::string id, platform::Date start, platform::Date end) {
    return CalendarMeeting{std::move(id),       "Sync",       start,       end,
                           {"ana@example.com"}, std::nullopt, std::nullopt};
}

TEST(HomePageModelTest, TheHintNamesTheHoldShortcutElseTheToggle) {
    const Shortcut hold = *Shortcut::fromSpec("right-ctrl");
    const Shortcut toggle = *Shortcut::fromSpec("ctrl+opt+space");
    // Both shortcuts are set here, which shows that hold comes before toggle.
    EXPECT_EQ(HomePageModel::dictateHint(hold, toggle),
              (HomePageModel::DictateHint{"Hold to dictate", hold}));
    EXPECT_EQ(HomePageModel::dictateHint(std::nullopt, toggle),
              (HomePageModel::DictateHint{"Press to dictate", toggle}));
    // With neither shortcut set the wording stays that of the toggle, but there is no key to show.
    EXPECT_EQ(HomePageModel::dictateHint(std::nullopt, std::nullopt),
              (HomePageModel::DictateHint{"Press to dictate", std::nullopt}));
}

TEST(HomePageModelTest, ADictationAddsItsLengthBackFromWhenItWasStored) {
    // The stored time is 10:00:04 and the length 4000 ms, so the speech ran from 10:00:00 to
    // 10:00:04. The raw text has three words and the clean one two; the expected count of 2 shows
    // that the clean text is counted.
    Dictation dictation = pagesDictation(pagesAt(10, 0).addingSeconds(4), "one  two\tthree", "one two");
    dictation.durationMs = 4000;
    const SpeechSpan meetingSpeech{pagesAt(11), pagesAt(11, 5), Segment::Channel::others, 40};
    const std::vector<SpeechSpan> spans = HomePageModel::allSpeech({dictation}, {meetingSpeech});
    ASSERT_EQ(spans.size(), 2U);
    EXPECT_EQ(spans[0],
              (SpeechSpan{pagesAt(10, 0), pagesAt(10, 0).addingSeconds(4), Segment::Channel::you, 2}));
    // Speech from a meeting already has its own span and count and passes through unchanged.
    EXPECT_EQ(spans[1], meetingSpeech);
    // Words are split at runs of whitespace, so spaces and line breaks around them add no empty
    // words.
    EXPECT_EQ(HomePageModel::wordCount("  a \n b  "), 2);
    EXPECT_EQ(HomePageModel::wordCount(""), 0);
}

// A meeting still to come wins whatever the calendar access is. Without one, access not yet
// decided gives the prompt, granted access gives one of two texts, and denied access gives
// nothing.
TEST(HomePageModelTest, TheNextMeetingAreaFollowsTheUpcomingListAndTheCalendarAccess) {
    using Access = CalendarFeed::Access;
    const CalendarMeeting over = pagesMeeting("over", pagesAt(9), pagesAt(10));
    const CalendarMeeting later = pagesMeeting("later", pagesAt(15), pagesAt(16));
    const HomeDay empty({}, pagesNow, pagesCalendar);
    const HomeDay busy({over}, pagesNow, pagesCalendar);

    // It is 14:00, so the meeting that ended at 10:00 is passed over although it comes first in
    // the list. Access is denied here and the later meeting is still offered.
    const auto next = HomePageModel::nextMeeting({over, later}, Access::denied, busy, pagesNow);
    ASSERT_TRUE(std::holds_alternative<HomePageModel::NextMeetingRow>(next));
    EXPECT_EQ(std::get<HomePageModel::NextMeetingRow>(next).meeting.id, "later");
    EXPECT_TRUE(std::holds_alternative<HomePageModel::AllowCalendarPrompt>(
        HomePageModel::nextMeeting({over}, Access::notDetermined, busy, pagesNow)));
    // The day decides between the two texts: one with no meetings says there are none today, and
    // one whose meeting is over says there are no more.
    EXPECT_EQ(std::get<HomePageModel::NoMoreMeetings>(
                  HomePageModel::nextMeeting({}, Access::granted, empty, pagesNow))
                  .text,
              "No meetings on your calendar today.");
    EXPECT_EQ(std::get<HomePageModel::NoMoreMeetings>(
                  HomePageModel::nextMeeting({}, Access::granted, busy, pagesNow))
                  .text,
              "No more meetings today.");
    // The busy day makes no difference here, as denied access is enough to leave the area empty.
    EXPECT_TRUE(std::holds_alternative<HomePageModel::NothingNext>(
        HomePageModel::nextMeeting({}, Access::denied, busy, pagesNow)));

    EXPECT_EQ(HomePageModel::upNextLabel(later, pagesNow, pagesCalendar), "Up next");
    EXPECT_EQ(HomePageModel::upNextLabel(pagesMeeting("t", pagesAt(9, 0, 1), pagesAt(10, 0, 1)), pagesNow,
                                         pagesCalendar),
              "Tomorrow");
}

// The label counts all included calendars, while the dots stop at three and keep the list's order.
TEST(MeetingRowsModelTest, TheCalendarButtonCountsIncludedCalendarsAndDotsTheFirstThree) {
    std::vector<CalendarInfo> calendars;
    for (std::uint32_t index = 0; index < 6; ++index) {
        // Calendar 1 is the one left out, so 5 of 6 are counted and the dots skip its colour
        // 0x100000, taking those of calendars 0, 2 and 3.
        calendars.push_back({"c" + std::to_string(index), "Cal", "Work", 0x100000 * index, index != 1});
    }
    EXPECT_EQ(MeetingRowsModel::calendarLabel(calendars), "Calendars · 5 selected");
    EXPECT_EQ(MeetingRowsModel::calendarDots(calendars), (std::vector<std::uint32_t>{0, 0x200000, 0x300000}));
    for (CalendarInfo& calendar : calendars) {
        calendar.included = false;
    }
    EXPECT_EQ(MeetingRowsModel::calendarLabel(calendars), "Calendars · 0 selected");
    EXPECT_TRUE(MeetingRowsModel::calendarDots(calendars).empty());
}

TEST(MeetingRowsModelTest, AnUpcomingMeetingTodayOffersItsCountdownOtherDaysTheirTitleAlone) {
    // 90 minutes after 14:00 is 15:30, still the same day, so the countdown reads 1 hr 30 min.
    const CalendarMeeting soon = pagesMeeting("soon", pagesNow.addingSeconds(90 * 60), pagesAt(17));
    EXPECT_EQ(MeetingRowsModel::upcomingWhen(soon, pagesNow, pagesCalendar),
              (MeetingRowsModel::UpcomingWhen{"Today", "Today · Starts in 1 hr 30 min"}));
    // This one began at 13:55 and runs until 17:00; a meeting under way keeps its day and counts
    // up from its start.
    const CalendarMeeting started = pagesMeeting("started", pagesNow.addingSeconds(-5 * 60), pagesAt(17));
    EXPECT_EQ(MeetingRowsModel::upcomingWhen(started, pagesNow, pagesCalendar).withCountdown,
              "Today · Started 5 min ago");
    const CalendarMeeting tomorrow = pagesMeeting("tomorrow", pagesAt(9, 0, 1), pagesAt(10, 0, 1));
    // Another day has no countdown text at all, so a caller has to fall back to the plain title.
    EXPECT_EQ(MeetingRowsModel::upcomingWhen(tomorrow, pagesNow, pagesCalendar),
              (MeetingRowsModel::UpcomingWhen{"Tomorrow", std::nullopt}));

    EXPECT_EQ(MeetingRowsModel::attendeeText({"Ana", "Ben"}), "with Ana, Ben");
    EXPECT_EQ(MeetingRowsModel::attendeeText({}), std::nullopt);
}

TEST(MeetingRowsModelTest, RecordedRowsAreLiveOnlyWhileRecordingAndShowTheirStatus) {
    const MeetingRow row = MeetingRow::make(platform::UUID::random(), "Call", "", pagesAt(9), "Agenda first",
                                            std::nullopt, pagesAt(10), {});
    // A copy with the same ID but no preview, to show what the row looks like when it has no
    // second line.
    MeetingRow bare = row;
    bare.preview.reset();
    const ActiveMeeting recording{row.id, "Call", pagesAt(9), Meeting::State::recording};
    const ActiveMeeting processing{row.id, "Call", pagesAt(9), Meeting::State::processing};

    EXPECT_TRUE(MeetingRowsModel::isLive(row, recording));
    // The IDs match, so only the state of the active meeting makes the row not live. The same
    // processing meeting also keeps a new recording from being started.
    EXPECT_FALSE(MeetingRowsModel::isLive(row, processing));
    EXPECT_FALSE(MeetingRowsModel::recordEnabled(processing));
    EXPECT_TRUE(MeetingRowsModel::recordEnabled(std::nullopt));

    struct LookCase {
        const char* name;
        MeetingRow row;
        MeetingLifecycle status;
        MeetingRowsModel::RecordedLook look;
    };
    // The height follows the second line: 64 with one and 44 without. In the last case the row
    // still has its preview, but the status text takes its place.
    const std::vector<LookCase> cases{
        {"ready with a preview",
         row,
         MeetingLifecycle(MeetingLifecycle::Case::ready),
         {false, "Agenda first", 64}},
        {"ready without", bare, MeetingLifecycle(MeetingLifecycle::Case::ready), {false, std::nullopt, 44}},
        {"writing", row, MeetingLifecycle(MeetingLifecycle::Case::writing), {false, "Writing notes…", 64}},
    };
    for (const LookCase& item : cases) {
        EXPECT_EQ(MeetingRowsModel::recordedLook(item.row, item.status, std::nullopt), item.look)
            << item.name;
    }
    EXPECT_TRUE(MeetingRowsModel::recordedLook(row, MeetingLifecycle::recording(false), recording).live);
}

// A meeting a Stop could not close for want of room: its row says so, live or not, until its stored state
// leaves recording; other rows keep their status.
TEST(MeetingRowsModelTest, TheRowOfAMeetingAStopCouldNotCloseSaysSoUntilItIsClosed) {
    MeetingRow unclosed = MeetingRow::make(platform::UUID::random(), "Call", "", pagesAt(9), "Agenda first",
                                           std::nullopt, std::nullopt, {});
    // The stored state, not the status passed in, is what keeps the message on the row; the closed
    // copy below differs only in this field.
    unclosed.lifecycle.state = Meeting::State::recording;
    MeetingRow closed = unclosed;
    closed.lifecycle.state = Meeting::State::processing;
    // Also stored as recording, but with another ID, so only the ID keeps the message off this
    // row.
    MeetingRow other = unclosed;
    other.id = platform::UUID::random();
    const ActiveMeeting recording{unclosed.id, "Call", pagesAt(9), Meeting::State::recording};
    // Not live even while the recorder still holds the meeting, and 64 high because the message
    // fills the second line.
    const MeetingRowsModel::RecordedLook saysSo{false, RecordingFailureText::endNotStored, 64};

    struct Case {
        const char* name;
        MeetingRow row;
        MeetingLifecycle status;
        std::optional<ActiveMeeting> active;
        MeetingRowsModel::RecordedLook look;
    };
    // The first and last cases have the same status and stored state. The last shows the usual
    // "Finishing transcript…", so in the first it is the matching ID that replaces it.
    const std::vector<Case> cases{
        {"its row", unclosed, MeetingLifecycle(MeetingLifecycle::Case::finishingTranscript), std::nullopt,
         saysSo},
        // Recording no more, though the recorder has not let it go.
        {"its row, still the active one", unclosed, MeetingLifecycle::recording(false), recording, saysSo},
        {"once closed",
         closed,
         MeetingLifecycle::transcriptIncomplete("full"),
         std::nullopt,
         {false, "Audio saved. Transcript incomplete. full", 64}},
        {"another meeting's row",
         other,
         MeetingLifecycle(MeetingLifecycle::Case::finishingTranscript),
         std::nullopt,
         {false, "Finishing transcript…", 64}},
    };
    for (const Case& item : cases) {
        // The ID of the unclosed meeting is passed in each case, even once it is closed, so the
        // row itself must notice that the message no longer applies.
        EXPECT_EQ(MeetingRowsModel::recordedLook(item.row, item.status, item.active, unclosed.id), item.look)
            << item.name;
    }
}

// Hits carry only a kind and an ID, so their dates and titles are looked up in the loaded
// dictations and meeting rows. Whatever isn't found there needs a fallback date and title.
TEST(SearchResultsTest, HitsSortNewestFirstByDayWithUnloadedItemsLastAndTheirFallbacks) {
    const tamsel::testing::ScopedUserLocale locale("en_US");
    const Dictation morning = pagesDictation(pagesAt(9), "morning");
    const MeetingRow call =
        MeetingRow::make(platform::UUID::random(), "Standup", "", pagesAt(11), {}, {}, pagesAt(12), {});
    const Dictation yesterday = pagesDictation(pagesAt(18, 0, -1), "yesterday");
    // No loaded row has this ID, so the hit can't be dated.
    const SearchHit lost{SearchHit::Kind::meeting, platform::UUID::random(), "…lost…"};
    const SearchHit first{SearchHit::Kind::dictation, morning.id, "morning"};
    const SearchHit second{SearchHit::Kind::meeting, call.id, "standup"};
    const SearchHit third{SearchHit::Kind::dictation, yesterday.id, "yesterday"};

    // The hits are passed out of order on purpose. The expected order comes from the items: the
    // call at 11:00, the dictation at 9:00, the one from the day before, then the hit without a
    // date.
    const std::vector<SearchResults::Day> days =
        SearchResults::days({lost, third, first, second}, {morning, yesterday}, {call}, pagesCalendar);
    ASSERT_EQ(days.size(), 3U);
    EXPECT_EQ(days[0].hits, (std::vector<SearchHit>{second, first}));
    EXPECT_EQ(days[1].hits, (std::vector<SearchHit>{third}));
    EXPECT_EQ(days[2].hits, (std::vector<SearchHit>{lost}));
    EXPECT_EQ(SearchResults::dayTitle(days[0], pagesNow, pagesCalendar), "Today");
    // The hit without a date is placed at the start of the calendar, which sorts it last and gives
    // this title.
    EXPECT_EQ(SearchResults::dayTitle(days[2], pagesNow, pagesCalendar), "January 1, 1");
    // The days are flattened in the order shown, and a hit whose item isn't loaded can still be
    // selected by its kind and ID.
    EXPECT_EQ(SearchResults::items(days),
              (std::vector<WindowSelection>{
                  WindowSelection::meeting(call.id), WindowSelection::dictation(morning.id),
                  WindowSelection::dictation(yesterday.id), WindowSelection::meeting(lost.id)}));
    // The title falls back to the kind when the meeting isn't loaded. A dictation has no title of
    // its own and gets the same word either way.
    EXPECT_EQ(SearchResults::title(lost, {call}), "Meeting");
    EXPECT_EQ(SearchResults::title(second, {call}), "Standup");
    EXPECT_EQ(SearchResults::title(first, {call}), "Dictation");

    // Equal dates keep the store's order.
    const SearchHit twin{SearchHit::Kind::dictation, morning.id, "again"};
    EXPECT_EQ(SearchResults::days({twin, first}, {morning}, {}, pagesCalendar)[0].hits,
              (std::vector<SearchHit>{twin, first}));
}

TEST(DictationJournalTest, DaysCountDeliveredWordsAndRowsAreLabelledByTheirOutcome) {
    const Dictation cleaned = pagesDictation(pagesAt(10), "um one two three", "One two three.");
    const Dictation raw = pagesDictation(pagesAt(9), "four five");
    const Dictation old = pagesDictation(pagesAt(9, 0, -1), "six");
    const std::vector<DayGroup<Dictation>> days = DictationJournal::days({cleaned, raw, old}, pagesCalendar);
    ASSERT_EQ(days.size(), 2U);
    EXPECT_EQ(days[0].items, (std::vector<Dictation>{cleaned, raw}));
    // The clean text counts where there is one: "One two three." gives 3 and "four five" gives 2.
    // Counting the raw "um one two three" would make it 6.
    EXPECT_EQ(DictationJournal::wordCount(days[0].items), 5);
    EXPECT_EQ(DictationJournal::wordCountText(5), "5 words");
    EXPECT_EQ(DictationJournal::wordCountText(1), "1 word");
    EXPECT_EQ(DictationJournal::wordCountText(0), "0 words");
    // Out of order, a day keeps one heading.
    EXPECT_EQ(DictationJournal::days({cleaned, old, raw}, pagesCalendar).size(), 2U);

    // Gives the same name for whatever ID it gets, so a label of "Text Editor" shows that the
    // lookup was used.
    const auto appName = [](const std::string&) { return std::string("Text Editor"); };
    Dictation interrupted = raw;
    interrupted.interrupted = true;
    // The target is set here as well, to show that an interruption comes before the app's name.
    interrupted.targetBundleID = "org.gnome.TextEditor";
    Dictation targeted = raw;
    targeted.targetBundleID = "org.gnome.TextEditor";
    EXPECT_EQ(DictationJournal::label(interrupted, appName), "Interrupted");
    EXPECT_EQ(DictationJournal::label(targeted, appName), "Text Editor");
    EXPECT_EQ(DictationJournal::label(raw, appName), "Dictation");

    EXPECT_TRUE(DictationJournal::hasDistinctOriginal(cleaned));
    EXPECT_FALSE(DictationJournal::hasDistinctOriginal(raw));
    // A clean text equal to the raw one is no distinct original, just like a missing one.
    EXPECT_FALSE(DictationJournal::hasDistinctOriginal(pagesDictation(pagesAt(8), "same", "same")));
    // With all three flags set there is still no toggle, because this dictation has no distinct
    // original to switch to. For the cleaned one, the first flag or the third is enough alone, and
    // with none set the toggle stays hidden.
    EXPECT_FALSE(DictationJournal::showsOriginalToggle(raw, true, true, true));
    EXPECT_FALSE(DictationJournal::showsOriginalToggle(cleaned, false, false, false));
    EXPECT_TRUE(DictationJournal::showsOriginalToggle(cleaned, false, false, true));
    EXPECT_TRUE(DictationJournal::showsOriginalToggle(cleaned, true, false, false));
}

TEST(LiveBarsShapeTest, AtSilenceTheBarsSettleAtTheirSmallestHeight) {
    // Kept outside the loop because the bars move towards their height over many calls; a new
    // waveform for each frame would not settle.
    PillWaveform waveform;
    std::array<double, PillWaveform::barCount> bars{};
    platform::Clock::TimePoint date{};
    // 300 frames of 33 ms are 9.9 s of silence. The date has to move on with each frame, and only
    // the heights of the last one are kept and checked.
    for (int frame = 0; frame < 300; ++frame) {
        date += std::chrono::milliseconds(33);
        bars = LiveBarsShape::heights(waveform, -160, date);
    }
    for (double bar : bars) {
        // The bars approach their resting height step by step, so a small tolerance is used
        // instead of an exact match.
        EXPECT_NEAR(bar, 2.56, 1e-6);
    }
    EXPECT_DOUBLE_EQ(LiveBarsShape::boxWidth, 34);
}

} // namespace
} // namespace tamsel::app
