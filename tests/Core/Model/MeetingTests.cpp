/*
 * Covers the rule for replacing a meeting's placeholder title, the exact stored strings of meeting
 * states and segment channels, and equality when a frame count is absent. The title rule is table
 * driven: each row gives a proposal, the current title and an event ID, with an empty expected
 * value meaning that the title is left alone.
 */
#include "Core/Model/Meeting.h"
#include "Core/Model/MeetingTitle.h"

#include <string_view>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel {
namespace {

TEST(MeetingTitleTests, OnlyTheExactPlaceholderOfAnUnattachedMeetingTakesATrimmedProposal) {
    struct Case {
        std::optional<std::string> proposed;
        std::string current;
        std::optional<std::string> eventID;
        std::optional<std::string> expected;
    };
    // The first row is the one that succeeds, and each later row breaks one condition: the
    // placeholder's exact case, no event ID, a proposal with text left after trimming, a proposal
    // that differs from the placeholder, a proposal at all, and a current title that is still the
    // placeholder.
    const std::vector<Case> cases{
        {"  Weekly sync\n", "Untitled call", std::nullopt, "Weekly sync"},
        {"  Weekly sync\n", "untitled call", std::nullopt, std::nullopt},
        {"  Weekly sync\n", "Untitled call", "event-1", std::nullopt},
        {" \n \n", "Untitled call", std::nullopt, std::nullopt},
        {"Untitled call", "Untitled call", std::nullopt, std::nullopt},
        {std::nullopt, "Untitled call", std::nullopt, std::nullopt},
        {"Weekly sync", "Planning", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeetingTitle::applying(c.proposed, c.current, c.eventID), c.expected)
            << c.proposed.value_or("(none)") << " over " << c.current;
    }
}

TEST(MeetingStateTests, RawValuesAreExact) {
    const std::vector<std::pair<Meeting::State, std::string_view>> cases{
        {Meeting::State::recording, "recording"},
        {Meeting::State::processing, "processing"},
        {Meeting::State::ready, "ready"},
        {Meeting::State::failed, "failed"},
    };
    for (const auto& [state, raw] : cases) {
        EXPECT_EQ(state.rawValue(), raw);
        EXPECT_EQ(Meeting::State::fromRawValue(raw), state);
    }
    // Parsing is case-sensitive, so a capitalised "Ready" gives no state instead of being matched
    // loosely.
    EXPECT_EQ(Meeting::State::fromRawValue("Ready"), std::nullopt);
    EXPECT_EQ(Segment::Channel::fromRawValue("You"), std::nullopt);
    EXPECT_EQ(Segment::Channel::fromRawValue("others"), Segment::Channel(Segment::Channel::others));
}

TEST(MeetingTests, AnAbsentFrameCountDiffersFromZero) {
    Meeting first;
    // Zero means a count is present and nothing has been processed, while a reset count means
    // there is none. Equality has to keep the two apart.
    first.you.processedThroughFrame = 0;
    Meeting second = first;
    EXPECT_EQ(first, second);
    second.you.processedThroughFrame.reset();
    EXPECT_NE(first, second);
}

} // namespace
} // namespace tamsel
