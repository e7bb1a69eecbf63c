/*
 * Follows the three marks that IndicatorMarks keeps while states are recorded: the latest one, the
 * start of listening and the first outcome. A mark holds a sequence number, a kind and a time. The
 * number decides whether a record counts at all and whether it may move the listen and done marks.
 * Times are passed in, so the printed ages are exact.
 */
#include <gtest/gtest.h>

#include "Core/Dictation/IndicatorMarks.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using Kind = IndicatorMarks::Kind;
using Mark = IndicatorMarks::Mark;

// A fixed point that the tests add offsets to; no real clock is read.
const platform::Clock::TimePoint origin{1h};

DictationState listening(float level = -160) {
    return DictationState::Listening{level, false};
}

TEST(IndicatorMarksTests, ARepeatedSequenceChangesNothing) {
    IndicatorMarks marks;
    marks.record(listening(), 7, origin);
    // Sequence 7 was already recorded, so this state is dropped although its kind and time are
    // new.
    marks.record(DictationState::Failed{"x"}, 7, origin + 1s);
    EXPECT_EQ(marks.latest(), (Mark{7, Kind::listening, origin}));
    EXPECT_EQ(marks.listen(), (Mark{7, Kind::listening, origin}));
    EXPECT_EQ(marks.done(), std::nullopt);
}

TEST(IndicatorMarksTests, ListenAndDoneKeepTheFirstMarkOfTheirPhase) {
    IndicatorMarks marks;
    marks.record(listening(-50), 3, origin);
    marks.record(listening(-40), 4, origin + 1s);
    marks.record(listening(-30), 5, origin + 2s);
    EXPECT_EQ(marks.listen(), (Mark{3, Kind::listening, origin}));
    EXPECT_EQ(marks.latest(), (Mark{5, Kind::listening, origin + 2s}));

    marks.record(DictationState::Transcribing{WorkStage::speech}, 6, origin + 3s);
    marks.record(DictationState::Pasted{3, std::nullopt}, 7, origin + 4s);
    marks.record(DictationState::Idle{}, 8, origin + 5s);
    marks.record(DictationState::Cancelled{}, 9, origin + 6s);
    EXPECT_EQ(marks.listen(), (Mark{3, Kind::listening, origin}));
    // The paste at 7 stays the outcome; neither the idle at 8 nor the cancel at 9 replaces it.
    EXPECT_EQ(marks.done(), (Mark{7, Kind::pasted, origin + 4s}));
    EXPECT_EQ(marks.latest(), (Mark{9, Kind::cancelled, origin + 6s}));
}

// A record without a number shows in latest but leaves listen and done alone.
TEST(IndicatorMarksTests, UnnumberedMarksMoveOnlyTheLatest) {
    IndicatorMarks marks;
    marks.record(DictationState::Copied{1}, 4, origin);
    marks.record(DictationState::Failed{"No speech"}, std::nullopt, origin + 1s);
    EXPECT_EQ(marks.latest(), (Mark{std::nullopt, Kind::failed, origin + 1s}));
    EXPECT_EQ(marks.done(), (Mark{4, Kind::copied, origin}));
    // The next numbered mark moves its phase's mark even with the kind unchanged.
    marks.record(DictationState::Failed{"No speech"}, 5, origin + 2s);
    EXPECT_EQ(marks.done(), (Mark{5, Kind::failed, origin + 2s}));
    marks.record(listening(), std::nullopt, origin + 3s);
    marks.record(listening(), 6, origin + 4s);
    // The unnumbered listening before it did not count as the start, so the mark lands on 6 and
    // its own time.
    EXPECT_EQ(marks.listen(), (Mark{6, Kind::listening, origin + 4s}));
}

TEST(IndicatorMarksTests, ThePrintedForm) {
    IndicatorMarks marks;
    EXPECT_EQ(marks.description(origin), "latest=- listen=- done=-");
    marks.record(listening(), 11, origin);
    marks.record(DictationState::Copied{2}, 9'999'999'999, origin + 1s);
    // Ages run from each mark to the time given: copied at 1 s and read at 3.25 s prints 2.250s.
    EXPECT_EQ(marks.description(origin + 3250ms),
              "latest=#9999999999 copied 2.250s listen=#11 listening 3.250s done=#9999999999 copied 2.250s");
    // One above 9999999999, the largest number printed in full; the output then shows that bound
    // behind a ">".
    marks.record(DictationState::Failed{"x"}, 10'000'000'000, origin + 2s);
    // A mark without a number prints as #L.
    marks.record(DictationState::Idle{}, std::nullopt, origin + 3s);
    EXPECT_EQ(marks.description(origin + 3s),
              "latest=#L idle 0.000s listen=#11 listening 3.000s done=#>9999999999 failed 1.000s");
}

TEST(IndicatorMarksTests, KindsAreTheStatesCaseNames) {
    const std::vector<std::pair<DictationState, std::string>> cases{
        {DictationState::Idle{}, "idle"},
        {listening(), "listening"},
        {DictationState::Listening{-3, true}, "listening"},
        {DictationState::Transcribing{WorkStage::enhancing}, "transcribing"},
        {DictationState::Pasted{1, "c"}, "pasted"},
        {DictationState::Copied{1}, "copied"},
        {DictationState::Failed{"x"}, "failed"},
        {DictationState::Cancelled{}, "cancelled"},
    };
    // Kinds ignore the payload, and their raw values convert both ways.
    for (const auto& [state, rawValue] : cases) {
        EXPECT_EQ(Kind::of(state).rawValue(), rawValue);
        EXPECT_EQ(Kind::fromRawValue(rawValue), Kind::of(state));
    }
}

} // namespace
} // namespace tamsel
