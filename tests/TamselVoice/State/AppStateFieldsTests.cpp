/*
 * Pins down when AppState's fields tell their observers of a change. The Notices helper reads
 * fields in a tracked scope and counts the notices while a test sets equal or different values.
 * Three kinds of field appear: those that compare and stay quiet on an equal value, those that
 * notify on every set or in-place change, and plain members that are not tracked. The first test
 * checks the values a new state starts with.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "Core/Dictation/Shortcuts/Shortcuts.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

using AppStateFieldsTest = AppStateTest;

// The id is random, so two rows with one title are still unequal; a test that needs equal rows has
// to reuse the same ones.
MeetingRow fieldsRow(const std::string& title) {
    return MeetingRow::make(platform::UUID::random(), title, "", platform::Date::fromSecondsSince1970(100),
                            std::nullopt, std::nullopt, std::nullopt, {});
}

// All but the attendees is fixed, so two results differ exactly when their attendee lists do.
CalendarMeeting fieldsCalendarMeeting(std::vector<std::string> attendees) {
    return CalendarMeeting{"evt-1",
                           "Planning",
                           platform::Date::fromSecondsSince1970(1000),
                           platform::Date::fromSecondsSince1970(2000),
                           std::move(attendees),
                           std::nullopt,
                           std::nullopt};
}

TEST(AppStateCreationTest, NewStateHoldsTheInitialValuesAndTheStoredShortcuts) {
    tamsel::testing::IsolatedHome home;
    platform::UserDefaults defaults(home.configHome() / "defaults.json");
    // Stored before the state is created, because the state takes its shortcuts from the defaults
    // then. An explicitly emptied slot must stay empty and not fall back to a preset.
    ASSERT_EQ(Shortcuts::set(std::nullopt, Shortcuts::Slot::toggle, defaults), std::nullopt);
    platform::MainQueue queue;
    platform::ManualExecutor executor;
    AppState state(queue, executor, std::make_shared<platform::ManualClock>(), defaults);

    EXPECT_EQ(state.section.get(), SidebarSection::home);
    const auto* origin = state.detailOrigin.get().sectionCase();
    // Asserted, not just expected, because the next line reads through the pointer.
    ASSERT_NE(origin, nullptr);
    EXPECT_EQ(origin->section, SidebarSection::home);
    EXPECT_EQ(state.selection.get(), std::nullopt);
    EXPECT_EQ(state.listSelection.get(), std::nullopt);
    EXPECT_TRUE(state.sidebarVisible.get());
    EXPECT_FALSE(state.windowVisible.get());
    EXPECT_FALSE(state.windowKey.get());
    EXPECT_EQ(state.askState.get(), AskState::idle());
    EXPECT_EQ(state.speech.get(), SpeechReadiness());
    EXPECT_EQ(state.dictation.get(), DictationState());
    EXPECT_EQ(state.meetingLevel, -160.0F);
    EXPECT_EQ(state.searchQuery.get(), "");
    EXPECT_EQ(state.calendarAccess.get(), CalendarFeed::Access::notDetermined);
    EXPECT_EQ(state.pageTab.get(), PageTab::notes);
    EXPECT_EQ(state.notepadTab.get(), PageTab::notes);
    EXPECT_EQ(state.notepadLoadGeneration.get(), 0);
    EXPECT_EQ(state.store.get(), nullptr);
    // Nothing was stored for the hold slot, so this is its preset. The next line makes sure that
    // the two sides are not equal merely by both being empty.
    EXPECT_EQ(state.holdShortcut.get(), Shortcuts::shortcut(Shortcuts::Slot::hold, defaults));
    EXPECT_TRUE(state.holdShortcut.get().has_value());
    EXPECT_EQ(state.toggleShortcut.get(), std::nullopt);
    // Creating it starts no work.
    EXPECT_EQ(queue.runUntilIdle(), 0U);
    // Checked after the queue has been drained, so a job handed on by a queued step would show up
    // too.
    EXPECT_EQ(executor.pendingCount(), 0U);
}

TEST_F(AppStateFieldsTest, EqualRowsTwiceNotifyNobodyAndOtherRowsNotifyOnce) {
    const std::vector<MeetingRow> rows{fieldsRow("A"), fieldsRow("B")};
    state_.meetingRows.set(rows);
    // Tracking starts after the first set, so that change is not counted.
    Notices notices([&] { state_.meetingRows.get(); });
    state_.meetingRows.set(rows);
    state_.meetingRows.set(rows);
    EXPECT_EQ(notices.count(), 0);
    // Dropping row "B" makes the list differ, which is the one change that gets through.
    state_.meetingRows.set({rows[0]});
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(AppStateFieldsTest, InPlaceChangesAndAlwaysTrackedFieldsNotifyEvenWhenNothingDiffers) {
    const platform::UUID id = platform::UUID::random();
    // Inserted before tracking starts, so the same insert below leaves the ids as they were. The
    // notice then comes from modify itself, which does not compare before and after.
    state_.originalDictations.modify([&](auto& ids) { ids.insert(id); });
    Notices original([&] { state_.originalDictations.get(); });
    state_.originalDictations.modify([&](auto& ids) { ids.insert(id); });
    EXPECT_EQ(original.count(), 1);

    Notices selected([&] { state_.selectedMeeting.get(); });
    Notices origin([&] { state_.detailOrigin.get(); });
    Notices store([&] { state_.store.get(); });
    state_.selectedMeeting.set(state_.selectedMeeting.get());
    // This equals the origin a new state already holds, so the notice is not owed to a different
    // value.
    state_.detailOrigin.set(WindowOrigin::section(SidebarSection::home));
    state_.store.set(state_.store.get());
    EXPECT_EQ(selected.count(), 1);
    EXPECT_EQ(origin.count(), 1);
    EXPECT_EQ(store.count(), 1);
}

TEST_F(AppStateFieldsTest, UntrackedFieldsNeverNotifyAndNoneToNoneIsNoChange) {
    // The scope reads both members, yet registers nothing, because they are plain values and not
    // observed fields.
    Notices untracked([&] {
        (void)state_.meetingLevel;
        (void)state_.pageChatWindowNumber;
    });
    state_.meetingLevel = -20.0F;
    state_.pageChatWindowNumber = 3;
    state_.speechCache[platform::UUID::random()] = {};
    EXPECT_EQ(untracked.count(), 0);

    Notices notice([&] { state_.notice.get(); });
    state_.notice.set(std::nullopt);
    EXPECT_EQ(notice.count(), 0);
    state_.notice.set("Copied");
    state_.notice.set(std::nullopt);
    // Both notices come from real changes, none to "Copied" and back to none; the earlier set from
    // none to none added nothing.
    EXPECT_EQ(notice.count(), 2);
}

TEST_F(AppStateFieldsTest, AnOfferWhoseMeetingDiffersInOneAttendeeNotifies) {
    state_.offer.set(Offer{"zoom.us", fieldsCalendarMeeting({"ana@example.com", "bo@example.com"})});
    Notices notices([&] { state_.offer.get(); });
    // Built anew with the same values, so the comparison has to go by content, down to the
    // attendee strings.
    state_.offer.set(Offer{"zoom.us", fieldsCalendarMeeting({"ana@example.com", "bo@example.com"})});
    EXPECT_EQ(notices.count(), 0);
    // Only the second attendee differs, bo against cy, and that is enough to make the offers
    // unequal.
    state_.offer.set(Offer{"zoom.us", fieldsCalendarMeeting({"ana@example.com", "cy@example.com"})});
    EXPECT_EQ(notices.count(), 1);
}

TEST_F(AppStateFieldsTest, AViewReadingTwoChangedFieldsIsToldOnce) {
    // Tracks directly instead of through Notices, which tracks again after each notice and would
    // count both changes. Here the tracking ends with the first change, so the second one tells
    // nobody.
    int told = 0;
    withObservationTracking(
        [&] {
            state_.searchQuery.get();
            state_.section.get();
        },
        [&] { ++told; });
    state_.searchQuery.set("budget");
    state_.section.set(SidebarSection::about);
    EXPECT_EQ(told, 1);
}

} // namespace
} // namespace tamsel::app::testing
