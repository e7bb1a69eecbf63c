// What the meeting page derives from its meeting: duration, the microphone-only flag, when the status
// group shows, the gaps, the time text and the facts of its info menu.
#include "TamselVoice/State/Detail/MeetingPageValues.h"

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "TamselVoice/State/Timeline.h"
#include "tests/Support/ScopedUserLocale.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app {
namespace {

const platform::Date meetingStart = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);

// Only the id, start, end and title are set, so source and the sound files keep their defaults.
// Tests that need a state or source add it themselves.
Meeting meetingAt(std::optional<platform::Date> end) {
    Meeting meeting;
    meeting.id = platform::UUID::random();
    meeting.startedAt = meetingStart;
    meeting.endedAt = end;
    meeting.title = "Weekly sync";
    return meeting;
}

TEST(MeetingPageValuesTest, DurationRunsToTheEndOrElseToTheLastSegment) {
    Meeting open = meetingAt(std::nullopt);
    // Without an end and without segments there is nothing to measure, and the answer is 0.
    EXPECT_EQ(MeetingPageValues::durationMs(open, {}), 0);
    const std::vector<Segment> segments = {
        testing::wordSegment(open.id, Segment::Channel::others, 0, 7'400, "hello"),
        testing::wordSegment(open.id, Segment::Channel::you, 2'000, 9'250, "there"),
        testing::wordSegment(open.id, Segment::Channel::others, 8'000, 8'500, "yes"),
    };
    // The latest end counts and not the end of the last segment in the list: the second one runs
    // to 9,250 while the third stops at 8,500.
    EXPECT_EQ(MeetingPageValues::durationMs(open, segments), 9'250);
    // An end, however the segments run, wins; its fraction of a millisecond is cut.
    const Meeting ended = meetingAt(meetingStart.addingSeconds(61.0009));
    EXPECT_EQ(MeetingPageValues::durationMs(ended, segments), 61'000);
}

TEST(MeetingPageValuesTest, OnlyAFileOfAtMostAWavHeaderMeansMicrophoneOnly) {
    tamsel::testing::TemporaryDirectory folder;
    const auto fileOf = [&](std::size_t bytes) {
        const std::filesystem::path path = folder.path() / ("others-" + std::to_string(bytes) + ".wav");
        // The size is part of the file name, so files of different sizes never overwrite each
        // other. Only the length matters; the bytes are all zero.
        std::ofstream(path, std::ios::binary) << std::string(bytes, '\0');
        return path;
    };
    // A plain WAV header takes 44 bytes, so a file of that size or less holds no sound. One byte
    // more already counts as recorded audio.
    EXPECT_TRUE(MeetingPageValues::micOnly(fileOf(44)));
    EXPECT_TRUE(MeetingPageValues::micOnly(fileOf(0)));
    EXPECT_FALSE(MeetingPageValues::micOnly(fileOf(45)));
    // A missing file or an empty path is not taken as microphone only; the answer needs a file
    // that is really there.
    EXPECT_FALSE(MeetingPageValues::micOnly(folder.path() / "missing.wav"));
    EXPECT_FALSE(MeetingPageValues::micOnly({}));
}

TEST(MeetingPageValuesTest, TheStatusGroupStepsAsideOnlyForCurrentNotesOnTheEnhancedTab) {
    Meeting meeting = meetingAt(meetingStart.addingSeconds(600));
    meeting.state = Meeting::State::ready;
    MeetingNotes notes;
    notes.meetingID = meeting.id;
    notes.userNotes = "- plan";
    notes.revision = 2;
    // The enhancement carries revision 2, the same as the notes, which makes it current. The
    // assertion below checks this starting point, as every later case changes just one thing from
    // it.
    notes.enhancement = MeetingNotes::Enhancement::Done{"## Plan\n- ship", meetingStart, 2};
    ASSERT_TRUE(notes.currentMarkdown());

    EXPECT_FALSE(MeetingPageValues::showsLifecycle(PageTab::enhanced, false, meeting, notes, false));
    // The wide gap of 22 needs both flags to be false. Either one alone brings it down to 16.
    EXPECT_EQ(MeetingPageValues::contentTopGap(false, false), 22);
    EXPECT_EQ(MeetingPageValues::contentTopGap(true, false), 16);

    // Any one condition broken brings the group (and the smaller gap) back.
    EXPECT_TRUE(MeetingPageValues::showsLifecycle(PageTab::notes, false, meeting, notes, false));
    EXPECT_TRUE(MeetingPageValues::showsLifecycle(PageTab::transcript, false, meeting, notes, false));
    EXPECT_TRUE(MeetingPageValues::showsLifecycle(PageTab::enhanced, true, meeting, notes, false));
    EXPECT_TRUE(MeetingPageValues::showsLifecycle(PageTab::enhanced, false, meeting, notes, true));
    MeetingNotes stale = notes;
    // The notes are now at revision 3 while the enhancement still belongs to revision 2, so it is
    // out of date and the status group returns even on the enhanced tab.
    stale.revision = 3;
    EXPECT_TRUE(MeetingPageValues::showsLifecycle(PageTab::enhanced, false, meeting, stale, false));
    Meeting processing = meeting;
    processing.state = Meeting::State::processing;
    EXPECT_TRUE(MeetingPageValues::showsLifecycle(PageTab::enhanced, false, processing, notes, false));
    EXPECT_EQ(MeetingPageValues::contentTopGap(false, true), 16);
}

TEST(MeetingPageValuesTest, AHiddenSidebarMovesTheTopBarPastTheWindowButtons) {
    // 120 comes back 112 larger, while 68 and 100 are returned as they are, so the shift begins
    // somewhere above 100.
    EXPECT_EQ(detailTopBarLeading(120), 232);
    EXPECT_EQ(detailTopBarLeading(68), 68);
    EXPECT_EQ(detailTopBarLeading(100), 100);
}

TEST(MeetingPageValuesTest, TheTimeTextShowsAnIntervalOnlyForALaterEnd) {
    tamsel::testing::ScopedUserLocale locale("en_US");
    const platform::Calendar calendar = *platform::Calendar::inTimeZone("UTC");
    // The meeting starts at 22:13 UTC, so an hour later is still the same day in this calendar.
    // The day title depends on now, and the expected text uses the same one.
    const platform::Date now = meetingStart.addingSeconds(3600);
    const std::string dayAndStart =
        Timeline::dayTitle(meetingStart, now, calendar) + " " + shortTimeText(meetingStart);

    // No end, an end equal to the start and an end one minute before it are treated alike: none of
    // them makes an interval.
    EXPECT_EQ(MeetingPageValues::when(meetingAt(std::nullopt), false, now, calendar), dayAndStart);
    EXPECT_EQ(MeetingPageValues::when(meetingAt(meetingStart), false, now, calendar), dayAndStart);
    EXPECT_EQ(MeetingPageValues::when(meetingAt(meetingStart.addingSeconds(-60)), false, now, calendar),
              dayAndStart);
    const std::string interval =
        MeetingPageValues::when(meetingAt(meetingStart.addingSeconds(1800)), false, now, calendar);
    EXPECT_NE(interval, dayAndStart);
    // The interval is checked only by its opening day title and by differing from the plain start,
    // which leaves its exact form to the locale.
    EXPECT_TRUE(interval.starts_with(Timeline::dayTitle(meetingStart, now, calendar) + " ")) << interval;
    // With the flag set, the text drops the day title and says when the meeting started.
    EXPECT_EQ(MeetingPageValues::when(meetingAt(std::nullopt), true, now, calendar),
              "Started " + shortTimeText(meetingStart));
}

TEST(MeetingPageValuesTest, TheInfoFactsLeaveOutWhatIsEmpty) {
    tamsel::testing::ScopedUserLocale locale("en_US");
    Meeting ended = meetingAt(meetingStart.addingSeconds(65));
    ended.source = "zoom.us";
    // The facts come in a fixed order: source, time text, duration. The duration is passed in
    // separately, yet it shows only when the meeting has an end, as the second check proves with
    // the same 65,000 milliseconds.
    EXPECT_EQ(MeetingPageValues::infoFacts(ended, "Today 9:00 AM", 65'000),
              (std::vector<std::string>{"zoom.us", "Today 9:00 AM", minutesText(65'000)}));
    // No source: no fact for it; no end: no duration.
    EXPECT_EQ(MeetingPageValues::infoFacts(meetingAt(std::nullopt), "Today 9:00 AM", 65'000),
              (std::vector<std::string>{"Today 9:00 AM"}));
}

} // namespace
} // namespace tamsel::app
