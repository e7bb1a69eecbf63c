/*
 * Checks how the home page gathers today's speech from stored meetings. Applying the meeting rows
 * starts a rebuild, which reads segments in a job on executor_ and brings the spans back through
 * queue_ into homeSpeech and speechCache. Tests that look between those steps drive the two by
 * hand, running the queue alone and counting the jobs left waiting; the others call settle(). Rows
 * have to be applied after the meetings are stored, since the rebuild works from them.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "Platform/Text/Calendar.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

// The home page as it computes its speech: shown, on home, with nothing selected and no query.
class HomeSpeechTest : public AppStateTest {
protected:
    // Without a visible window no rebuild would start, as the last test shows.
    HomeSpeechTest() { state_.windowVisible.set(true); }

    // A meeting that started at 10:00:00 today, with the given segments.
    Meeting meetingAtTenToday(const std::vector<std::pair<std::int64_t, std::int64_t>>& timesMs,
                              const std::string& text) {
        return meetingAt(todayStart().addingSeconds(10 * 3600), timesMs, text);
    }

    static platform::Date todayStart() {
        return platform::Calendar::current().startOfDay(platform::Date::now());
    }

    Meeting meetingAt(const platform::Date& startedAt,
                      const std::vector<std::pair<std::int64_t, std::int64_t>>& timesMs,
                      const std::string& text) {
        Meeting started;
        started.id = platform::UUID::random();
        started.startedAt = startedAt;
        started.title = "Stand-up";
        started.you = Meeting::Channel{home_.dataHome() / "you.wav", 0, 0, 0};
        started.others = Meeting::Channel{home_.dataHome() / "others.wav", 0, 0, 0};
        store_->insert(started);
        std::vector<Segment> segments;
        for (const auto& [startMs, endMs] : timesMs) {
            segments.push_back(wordSegment(started.id, Segment::Channel::others, startMs, endMs, text));
        }
        // The end of the last segment is passed along as the time reached, so timesMs must not be
        // empty and its latest segment belongs at the end.
        store_->commitSegments(segments, Segment::Channel::others, timesMs.back().second);
        return started;
    }

    std::vector<MeetingRow> storedRows() const {
        return store_->meetingRows(200, std::nullopt, std::nullopt);
    }
};

TEST_F(HomeSpeechTest, ASegmentIsPlacedOnTheWallClockAndCountsItsWords) {
    // The times count from the meeting's start, so 61,500 ms puts the span a minute and a half
    // second past 10:01. The extra blanks in the text must not add to its two words.
    const Meeting meeting = meetingAtTenToday({{61500, 63000}}, "  two   words ");
    state_.applyMeetingRows(storedRows());
    settle();

    ASSERT_EQ(state_.homeSpeech.get().size(), 1U);
    const SpeechSpan& span = state_.homeSpeech.get()[0];
    EXPECT_EQ(span.start.millisecondsSince1970(), meeting.startedAt.millisecondsSince1970() + 61500);
    EXPECT_EQ(span.end.millisecondsSince1970(), meeting.startedAt.millisecondsSince1970() + 63000);
    EXPECT_EQ(span.channel, Segment::Channel::others);
    EXPECT_EQ(span.words, 2);
    // The cache holds the finished spans under the meeting's id, already placed on the clock, so a
    // later refresh can use them as they are.
    EXPECT_EQ(state_.speechCache.at(meeting.id), state_.homeSpeech.get());
}

TEST_F(HomeSpeechTest, OnlyTodaysMeetingsAreReadAndTheCacheServesTheNextRefresh) {
    meetingAtTenToday({{0, 1000}}, "hello");
    insertedMeeting("Long ago");
    // Today's first moment counts; the last second before it and tomorrow's first do not.
    const platform::Calendar calendar = platform::Calendar::current();
    // The start of today is included and the start of tomorrow is not. With the meeting at ten,
    // that makes two of the five.
    meetingAt(todayStart(), {{0, 1000}}, "at midnight");
    meetingAt(todayStart().addingSeconds(-1), {{0, 1000}}, "just before");
    meetingAt(calendar.startOfDay(calendar.addingDays(1, todayStart())), {{0, 1000}}, "tomorrow");
    state_.applyMeetingRows(storedRows());
    // Running the queue alone leaves the read waiting in the executor, where it can be counted:
    // one job for both meetings.
    queue_.runUntilIdle();
    EXPECT_EQ(executor_.pendingCount(), 1U);
    settle();
    ASSERT_EQ(state_.homeSpeech.get().size(), 2U);

    state_.refreshHomeSpeech();
    queue_.runUntilIdle();
    // Both meetings are in the cache by now, so the refresh has nothing to read and starts no job.
    EXPECT_EQ(executor_.pendingCount(), 0U);
    EXPECT_EQ(state_.homeSpeech.get().size(), 2U);
}

TEST_F(HomeSpeechTest, ANewRebuildCancelsTheRunningOneWhichCachesAndShowsNothing) {
    const Meeting meeting = meetingAtTenToday({{0, 1000}}, "hello");
    state_.applyMeetingRows(storedRows());
    queue_.runUntilIdle();
    // The second rebuild starts before the first has read anything, so the cache is still empty
    // and it needs a job of its own. Cancelling does not take the first job out of the executor,
    // hence two.
    state_.refreshHomeSpeech();
    queue_.runUntilIdle();
    ASSERT_EQ(executor_.pendingCount(), 2U);

    // The cancelled job still runs, but its result must go nowhere; otherwise an outdated rebuild
    // could overwrite a newer one.
    executor_.runFirst();
    queue_.runUntilIdle();
    EXPECT_TRUE(state_.speechCache.empty());
    EXPECT_TRUE(state_.homeSpeech.get().empty());

    executor_.runFirst();
    queue_.runUntilIdle();
    EXPECT_EQ(state_.homeSpeech.get().size(), 1U);
    EXPECT_TRUE(state_.speechCache.contains(meeting.id));
}

TEST_F(HomeSpeechTest, OffTheHomePageTheSpeechStaysAndNothingRuns) {
    meetingAtTenToday({{0, 1000}}, "hello");
    state_.applyMeetingRows(storedRows());
    settle();
    const std::vector<SpeechSpan> shown = state_.homeSpeech.get();
    ASSERT_EQ(shown.size(), 1U);
    // With the cache empty, a refresh that wrongly went ahead would have to start a read, and the
    // count of waiting jobs would show it.
    state_.speechCache.clear();

    // Each step breaks one of the conditions for being on the home page and leaves the other three
    // as they are.
    const std::vector<std::function<void()>> leaveHome{
        [&] { state_.searchQuery.set("budget"); },
        [&] { state_.selection.set(WindowSelection::event("evt-1")); },
        [&] { state_.section.set(SidebarSection::meetings); },
        [&] { state_.windowVisible.set(false); },
    };
    for (const auto& leave : leaveHome) {
        leave();
        state_.refreshHomeSpeech();
        // No task ran, so neither the change of state nor the refresh posted anything, and the
        // spans shown before stay for the return to the page.
        EXPECT_EQ(queue_.runUntilIdle(), 0U);
        EXPECT_EQ(executor_.pendingCount(), 0U);
        EXPECT_EQ(state_.homeSpeech.get(), shown);
        // All four are put back, so the next step is tested by itself.
        state_.searchQuery.set("");
        state_.selection.set(std::nullopt);
        state_.section.set(SidebarSection::home);
        state_.windowVisible.set(true);
    }
}

} // namespace
} // namespace tamsel::app::testing
