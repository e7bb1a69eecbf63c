// Which page the main window's column shows for each selection, query and section.
#include "TamselVoice/State/MainWindow/PageRoute.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

class PageRouteTest : public testing::AppStateTest {
protected:
    // The start is fixed, so two calls with the same id give equal meetings. Tests rely on this
    // when they build the expected page with a second call.
    static CalendarMeeting routedEvent(std::string id) {
        const platform::Date start = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
        return CalendarMeeting{std::move(id),       "Planning",   start,       start.addingSeconds(1800),
                               {"ana@example.com"}, std::nullopt, std::nullopt};
    }
    // Only the id is filled in, since the tests compare that id with the selected one.
    static Store::WholeMeeting loadedMeeting(const platform::UUID& id) {
        Store::WholeMeeting whole;
        whole.meeting.id = id;
        return whole;
    }
    // Routed afresh from the state at each call, so a test can change one value and ask again.
    PageRoute::Page route() const { return PageRoute::route(state_); }
};

TEST_F(PageRouteTest, WithNothingSelectedAQueryWinsOverTheSection) {
    state_.section.set(SidebarSection::vocabulary);
    // A single blank already counts as a query: the text is not trimmed before it is checked for
    // being empty.
    state_.searchQuery.set(" ");
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Search{}));

    state_.searchQuery.set("");
    struct SectionPage {
        SidebarSection section;
        PageRoute::Page page;
    };
    // The query is empty and nothing is selected from here on, so the section alone decides.
    for (const SectionPage& item : {
             SectionPage{SidebarSection::home, PageRoute::Home{}},
             SectionPage{SidebarSection::meetings, PageRoute::Meetings{}},
             SectionPage{SidebarSection::dictations, PageRoute::Dictations{}},
             SectionPage{SidebarSection::vocabulary, PageRoute::Vocabulary{}},
             SectionPage{SidebarSection::about, PageRoute::About{}},
         }) {
        state_.section.set(item.section);
        EXPECT_EQ(route(), item.page) << item.section.rawValue();
    }
}

TEST_F(PageRouteTest, ASelectedItemIsRoutedWhateverTheQuery) {
    state_.searchQuery.set("budget");
    // The id is random and belongs to no dictation the test has put in, yet the dictations page is
    // chosen. The kind of selection is enough for this route.
    state_.selection.set(WindowSelection::dictation(platform::UUID::random()));
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Dictations{}));
}

TEST_F(PageRouteTest, AnEventShowsOnceItsNotesAreLoadedAndTheMeetingsPageOnceItIsGone) {
    // Two events, with the second one selected, so that the page has to find its event by id and
    // not by taking the first.
    state_.calendarMeetings.set({routedEvent("evt-1"), routedEvent("evt-2")});
    state_.selection.set(WindowSelection::event("evt-2"));
    // The event is in the list but its notes are not set yet, which gives the empty page and not
    // the meetings page.
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Empty{}));

    // Empty notes are loaded notes. Only an unset value means that they are still to come, so the
    // two must not be treated alike.
    state_.selectedEventNotes.set("");
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Event{routedEvent("evt-2"), ""}));

    // A calendar refresh that drops the event: the selection stays, the meetings page shows.
    state_.calendarMeetings.set({routedEvent("evt-1")});
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Meetings{}));
    // Routing reads the state and leaves the selection alone, so a missing event doesn't deselect
    // itself.
    EXPECT_EQ(state_.selection.get(), WindowSelection::event("evt-2"));
}

TEST_F(PageRouteTest, AMeetingShowsOnlyOnceItIsLoadedAndIsLiveOnlyWhileRecorded) {
    const platform::UUID first = platform::UUID::random();
    const platform::UUID second = platform::UUID::random();
    // A selected id without a loaded meeting shows the empty page.
    state_.selection.set(WindowSelection::meeting(second));
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Empty{}));
    // The first meeting's page never shows under the second's id.
    state_.selectedMeeting.set(loadedMeeting(first));
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Empty{}));

    state_.selectedMeeting.set(loadedMeeting(second));
    // The recording belongs to the first meeting while the second is shown, so the page carries no
    // live part.
    const ActiveMeeting other{first, "Other", platform::Date(), Meeting::State::recording};
    state_.activeMeeting.set(other);
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Meeting{second, std::nullopt}));

    const ActiveMeeting recorded{second, "Recorded", platform::Date(), Meeting::State::recording};
    // Now the ids of the selection, the loaded meeting and the recording agree, and the page
    // carries the active meeting with it.
    state_.activeMeeting.set(recorded);
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Meeting{second, recorded}));
}

TEST_F(PageRouteTest, PagesAreKeyedByTheirItem) {
    const platform::UUID id = platform::UUID::random();
    const ActiveMeeting live{id, "Live", platform::Date(), Meeting::State::recording};
    // The live part is left out of the identity, so a page keeps its key when a recording of the
    // same meeting starts or ends. The item's id and the kind of page do count.
    EXPECT_EQ(PageRoute::identity(PageRoute::Meeting{id, std::nullopt}),
              PageRoute::identity(PageRoute::Meeting{id, live}));
    EXPECT_NE(PageRoute::identity(PageRoute::Meeting{id, std::nullopt}),
              PageRoute::identity(PageRoute::Meeting{platform::UUID::random(), std::nullopt}));
    EXPECT_NE(PageRoute::identity(PageRoute::Event{routedEvent("a"), ""}),
              PageRoute::identity(PageRoute::Event{routedEvent("b"), ""}));
    EXPECT_NE(PageRoute::identity(PageRoute::Home{}), PageRoute::identity(PageRoute::Meetings{}));
}

TEST_F(PageRouteTest, EscapeOnAMeetingPageClosesTheChatFirst) {
    const platform::UUID id = insertedMeeting().id;
    // The query is set beneath the selection, to show what is uncovered when the selection goes.
    state_.searchQuery.set("sync");
    state_.selection.set(WindowSelection::meeting(id));
    state_.pageChatOpen.set(true);

    // The second argument is true for a meeting page. With the chat open, this call closes the
    // chat and keeps the selection.
    PageRoute::escapeFromDetail(state_, true);
    EXPECT_FALSE(state_.pageChatOpen.get());
    EXPECT_TRUE(state_.selection.get().has_value());

    // The same call again: the chat is closed by now, so this time the selection is cleared.
    PageRoute::escapeFromDetail(state_, true);
    EXPECT_FALSE(state_.selection.get().has_value());
    // Back to the search results, which the query still asks for.
    EXPECT_EQ(route(), PageRoute::Page(PageRoute::Search{}));
}

TEST_F(PageRouteTest, EscapeOnAnEventPageAlwaysLeaves) {
    state_.selection.set(WindowSelection::event("evt-1"));
    state_.pageChatOpen.set(true);
    // With false the open chat flag doesn't hold the page back, and one call is enough to clear
    // the selection.
    PageRoute::escapeFromDetail(state_, false);
    EXPECT_FALSE(state_.selection.get().has_value());
}

} // namespace
} // namespace tamsel::app
