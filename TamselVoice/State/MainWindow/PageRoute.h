#pragma once

#include <optional>
#include <string>
#include <variant>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/ActiveMeeting.h"

namespace tamsel::app {

class AppState;

// Which page fills the main window's page column, decided from the UI state alone.
struct PageRoute {
    struct Search {
        friend bool operator==(const Search&, const Search&) = default;
    };
    struct Home {
        friend bool operator==(const Home&, const Home&) = default;
    };
    struct Meetings {
        friend bool operator==(const Meetings&, const Meetings&) = default;
    };
    struct Dictations {
        friend bool operator==(const Dictations&, const Dictations&) = default;
    };
    struct Vocabulary {
        friend bool operator==(const Vocabulary&, const Vocabulary&) = default;
    };
    struct About {
        friend bool operator==(const About&, const About&) = default;
    };
    // The selected calendar event, once its notes are loaded.
    struct Event {
        CalendarMeeting event;
        std::string notes;
        friend bool operator==(const Event&, const Event&) = default;
    };
    // The selected meeting, once loaded; `active` only when it is the meeting being recorded.
    struct Meeting {
        platform::UUID id;
        std::optional<ActiveMeeting> active;
        friend bool operator==(const Meeting&, const Meeting&) = default;
    };
    // Nothing, while the selected meeting or event is being loaded.
    struct Empty {
        friend bool operator==(const Empty&, const Empty&) = default;
    };
    using Page = std::variant<Search, Home, Meetings, Dictations, Vocabulary, About, Event, Meeting, Empty>;

    // Reads (and so observes) the selection, the query, the section, the calendar meetings, the loaded
    // event notes and meeting, and the active meeting. The query wins over the section only while
    // nothing is selected; a query of blanks counts.
    static Page route(const AppState& state);

    // What a page is keyed by: a meeting's and an event's page are built anew when the id changes and
    // updated in place while it stays; the other pages by their kind.
    static std::string identity(const Page& page);

    // Escape on a detail page: the meeting page first closes its chat panel, then leaves; the event page
    // always leaves. Leaving clears the selection and refreshes the home speech.
    static void escapeFromDetail(AppState& state, bool meetingPage);
};

} // namespace tamsel::app
