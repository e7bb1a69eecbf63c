// The event page's service name, time text, offer and notes binding.
#include "TamselVoice/State/Detail/EventPageModel.h"
#include "TamselVoice/State/Detail/EventPageValues.h"

#include <gtest/gtest.h>

#include "TamselVoice/State/Detail/MeetingPageValues.h"
#include "TamselVoice/State/Timeline.h"
#include "tests/Support/ScopedUserLocale.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app {
namespace {

const platform::Date eventStart = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);

// lengthSeconds may be zero or negative, which gives an event that ends at or before its start.
// Ana and Ben are the names the info entries list later.
CalendarMeeting eventWith(std::optional<std::string> link, double lengthSeconds = 1800) {
    CalendarMeeting event{"evt-1",        "Planning",   eventStart,  eventStart.addingSeconds(lengthSeconds),
                          {"Ana", "Ben"}, std::nullopt, std::nullopt};
    if (link) {
        event.videoURL = platform::URL::fromString(*link);
    }
    return event;
}

TEST(EventPageValuesTest, AServiceIsNamedByTheHostAsWrittenEndingInItsDomain) {
    struct Case {
        const char* link;
        std::optional<std::string> name;
    };
    // The comparison looks at the end of the host only and respects case, so a subdomain such as
    // acme.zoom.us matches while ZOOM.US does not. A service name followed by more host, or found
    // only in the path, does not count, and a mailto link has no host at all.
    for (const Case& item : {
             Case{"https://zoom.us/j/123", "Zoom"},
             Case{"https://acme.zoom.us/j/123", "Zoom"},
             Case{"https://meet.google.com/abc-defg-hij", "Google Meet"},
             Case{"https://teams.microsoft.com/l/meetup-join/x", "Microsoft Teams"},
             Case{"https://teams.live.com/meet/9", "Microsoft Teams"},
             Case{"https://acme.webex.com/meet/ana", "Webex"},
             Case{"https://facetime.apple.com/join#v=1", "FaceTime"},
             // A plain suffix: "myzoom.us" ends with the same characters.
             Case{"https://myzoom.us/j/1", "Zoom"},
             Case{"https://zoom.us.example.com/j/1", std::nullopt},
             Case{"https://ZOOM.US/j/1", std::nullopt},
             Case{"https://Acme.Zoom.us/j/1", std::nullopt},
             Case{"https://example.com/zoom.us", std::nullopt},
             Case{"mailto:ana@zoom.us", std::nullopt},
         }) {
        // Each link must parse first; an empty name is then the answer of serviceName and not the
        // result of a rejected link.
        const std::optional<platform::URL> url = platform::URL::fromString(item.link);
        ASSERT_TRUE(url.has_value()) << item.link;
        EXPECT_EQ(serviceName(*url), item.name) << item.link;
    }
}

TEST(EventPageValuesTest, TheInfoEntriesStartWithTheServiceOnlyWhenThereIsOne) {
    EXPECT_EQ(EventPageValues::infoEntries(eventWith("https://acme.zoom.us/j/1"), "Today"),
              (std::vector<std::string>{"Zoom", "Today", "Ana", "Ben"}));
    EXPECT_EQ(EventPageValues::infoEntries(eventWith(std::nullopt), "Today"),
              (std::vector<std::string>{"Today", "Ana", "Ben"}));
    // A link to an unknown host adds no entry, so the list is the same as for an event without a
    // link.
    EXPECT_EQ(EventPageValues::infoEntries(eventWith("https://example.com/call"), "Today"),
              (std::vector<std::string>{"Today", "Ana", "Ben"}));
}

TEST(EventPageValuesTest, AnEventEndingAtOrBeforeItsStartShowsItsStartTime) {
    tamsel::testing::ScopedUserLocale locale("en_US");
    const platform::Calendar calendar = *platform::Calendar::inTimeZone("UTC");
    // The expected text is put together from the same helpers the page uses, so the test fixes how
    // the parts are joined and not how a locale writes them.
    const std::string dayAndStart =
        Timeline::dayTitle(eventStart, eventStart, calendar) + " " + shortTimeText(eventStart);
    EXPECT_EQ(EventPageValues::when(eventWith(std::nullopt, 0), eventStart, calendar), dayAndStart);
    EXPECT_EQ(EventPageValues::when(eventWith(std::nullopt, -600), eventStart, calendar), dayAndStart);
    // Only a difference is asked for here: the default half hour has to add something to the plain
    // start time, whatever form the interval takes.
    EXPECT_NE(EventPageValues::when(eventWith(std::nullopt), eventStart, calendar), dayAndStart);
}

TEST(EventPageValuesTest, TheOfferLastsUntilTheEnd) {
    const CalendarMeeting event = eventWith(std::nullopt);
    // The offer has no earliest moment within this test: a day ahead already counts. The event
    // lasts 1800 seconds, so 1799 is still inside and the end itself is not.
    EXPECT_TRUE(EventPageValues::offersRecording(event, eventStart.addingSeconds(-86400)));
    EXPECT_TRUE(EventPageValues::offersRecording(event, eventStart.addingSeconds(1799)));
    EXPECT_FALSE(EventPageValues::offersRecording(event, eventStart.addingSeconds(1800)));
}

class EventPageModelTest : public testing::AppStateTest {};

TEST_F(EventPageModelTest, EachEditIsDebouncedOnceAndShowingHandsOnNothing) {
    // Notes are stored with "- " and shown with a bullet character. The model turns them one way
    // for the editor and back again before handing them to pendingNotes.
    EventPageModel model(state_, eventWith(std::nullopt), "- agenda");
    model.show();
    EXPECT_EQ(model.notesText(), "\u2022 agenda");
    // The editor reports the text it was just given. It equals what the model shows, so no entry
    // may appear; otherwise merely opening the page would queue a save.
    model.editorChanged("\u2022 agenda");
    const NotesTarget target = NotesTarget::event("evt-1");
    EXPECT_FALSE(state_.pendingNotes.get().contains(target));

    model.editorChanged("\u2022 agenda\n\u2022 risks");
    EXPECT_EQ(state_.pendingNotes.get().at(target), "- agenda\n- risks");
    // Emptying the map takes the queued edit away. If the model judged by the map instead of by
    // the last text it received, the repeated report below would be queued a second time.
    state_.pendingNotes.set({});
    model.editorChanged("\u2022 agenda\n\u2022 risks");
    EXPECT_TRUE(state_.pendingNotes.get().empty()) << "the same text again";
}

} // namespace
} // namespace tamsel::app
