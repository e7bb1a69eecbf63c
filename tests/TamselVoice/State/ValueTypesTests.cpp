/*
 * Checks equality, hashing and raw names of the small value types that the app's state is made of.
 * Types with several cases must compare the case as well as the payload, so the tests put the same
 * id or text into different cases and expect a difference. Selections and targets also go into
 * hash sets, where equality and hash have to agree for duplicates to collapse.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <unordered_set>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {
namespace {

TEST(ValueTypesTest, SelectionsOfDifferentCasesDifferEvenWithOneId) {
    const platform::UUID id = platform::UUID::random();
    EXPECT_NE(WindowSelection::meeting(id), WindowSelection::dictation(id));
    EXPECT_EQ(WindowSelection::meeting(id), WindowSelection::meeting(id));
    // Four values go in and three remain: the repeated meeting collapses, while the dictation with
    // the same id stays separate.
    std::unordered_set<WindowSelection> selections{
        WindowSelection::meeting(id), WindowSelection::dictation(id), WindowSelection::event("evt"),
        WindowSelection::meeting(id)};
    EXPECT_EQ(selections.size(), 3U);
    std::unordered_set<NotesTarget> targets{NotesTarget::meeting(id), NotesTarget::event("evt"),
                                            NotesTarget::event("evt")};
    EXPECT_EQ(targets.size(), 2U);
}

TEST(ValueTypesTest, NotepadContentsOfDifferentCasesAreNeverEqual) {
    const platform::UUID id = platform::UUID::random();
    const platform::Date start = platform::Date::fromSecondsSince1970(10);
    const auto recording =
        NotepadContent::recording(ActiveMeeting{id, "Call", start, Meeting::State::recording});
    const auto ended = NotepadContent::ended(EndedMeeting{id, "Call", start, start});
    EXPECT_NE(recording, ended);
    // The id names the meeting and not the case, so it stays the same when a recording turns into
    // an ended meeting, although the contents differ.
    EXPECT_EQ(recording.id(), ended.id());
}

TEST(ValueTypesTest, AskStatesCompareByCaseAndPayload) {
    // A missing first value is not the same as a present one, so the optional itself takes part in
    // the comparison.
    EXPECT_NE(AskState::notFound(std::nullopt, {}), AskState::notFound("", {}));
    EXPECT_EQ(AskState::notFound(std::nullopt, {"a"}), AskState::notFound(std::nullopt, {"a"}));
    EXPECT_NE(AskState::searching(1), AskState::searching(2));
    EXPECT_EQ(AskState::idle(), AskState::idle());
    EXPECT_NE(AskState::idle(), AskState::failed(""));
    const AskCitation citation{1, platform::UUID::random(), "Call", "0:05", 5000};
    AskCitation other = citation;
    // Only the start changes, and the label "0:05" stays as it was. The answers can differ only if
    // the comparison reaches every field of the citations in the list.
    other.startMs = 6000;
    EXPECT_NE(AskState::answer("x", {citation}), AskState::answer("x", {other}));
}

TEST(ValueTypesTest, OffersCompareTheirWholeCalendarMeeting) {
    const CalendarMeeting event{"evt", "Plan",       platform::Date(), platform::Date(),
                                {"a"}, std::nullopt, std::nullopt};
    // The extra parentheses are needed because the macro would otherwise split the braced values
    // at their commas.
    EXPECT_EQ((Offer{"zoom", std::nullopt}), (Offer{"zoom", std::nullopt}));
    EXPECT_NE((Offer{"zoom", event}), (Offer{"zoom", std::nullopt}));
}

TEST(ValueTypesTest, RawValuesAreTheExactCaseNames) {
    EXPECT_EQ(SidebarSection::fromRawValue("meetings"), SidebarSection::meetings);
    EXPECT_EQ(SidebarSection::fromRawValue("Meetings"), std::nullopt);
    // Each case must survive the trip to its raw name and back, so a case added to allCases is
    // covered without a change here.
    for (const auto section : SidebarSection::allCases) {
        EXPECT_EQ(SidebarSection::fromRawValue(SidebarSection(section).rawValue()), section);
    }
    EXPECT_EQ(SidebarSection(SidebarSection::allCases.back()).rawValue(), "about");
    EXPECT_EQ(PageTab::fromRawValue("transcript"), PageTab::transcript);
    // Matching is exact: case counts, as with "Meetings" above, and a trailing space is not
    // trimmed.
    EXPECT_EQ(PageTab::fromRawValue("notes "), std::nullopt);
    EXPECT_EQ(AppState::MicOnly::fromRawValue("untilNextCall"), AppState::MicOnly::untilNextCall);
    EXPECT_EQ(AppState::MicOnly(AppState::MicOnly::attachable).rawValue(), "attachable");
    // A tab hashes as its raw name does, so the two hashes agree within one run of the program.
    EXPECT_EQ(std::hash<PageTab>{}(PageTab::notes), std::hash<std::string_view>{}("notes"));
}

} // namespace
} // namespace tamsel::app
