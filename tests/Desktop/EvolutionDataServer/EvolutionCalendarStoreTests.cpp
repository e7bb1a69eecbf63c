// The Evolution Data Server calendar store, in its module as the app installs it, against a real EDS: a
// private session bus with the installed session services, in a temporary home, where EDS starts with its
// built-in calendars. Events are written with libecal, as GNOME Calendar or Evolution would, and read back
// through the calendar feed.
#include "Platform/Desktop/EvolutionCalendarModule.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <thread>

#include <libecal/libecal.h>
#include <libedataserver/libedataserver.h>

#include "Core/Meetings/Calendar/CalendarFeed.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "Platform/Testing/ManualWallClock.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;
using Snapshot = tamsel::CalendarFeed::Snapshot;

// 17 December 2026, 00:00 UTC; the test's day is that day in Berlin.
constexpr std::int64_t december17 = 1797465600;

std::string edsMeetingID(const char* uid, std::int64_t seconds) {
    return std::string(uid) + "@" + std::to_string(seconds);
}

// The user's zone in these tests, where floating and date-only times are read.
ICalTimezone* berlin() {
    return i_cal_timezone_get_builtin_timezone("Europe/Berlin");
}

// What Evolution Data Server's own expansion of an event gives, as a reference for the store's.
struct ReferenceInstances {
    Date from;
    Date to;
    std::size_t count;
    std::vector<std::pair<Date, Date>> instances;

    static Date moment(ICalTime* time) {
        ICalTimezone* zone =
            i_cal_time_is_utc(time) ? i_cal_timezone_get_utc_timezone() : i_cal_time_get_timezone(time);
        if (!zone || i_cal_time_is_date(time)) {
            zone = berlin();
        }
        return Date::fromSecondsSince1970(static_cast<double>(i_cal_time_as_timet_with_zone(time, zone)));
    }

    static gboolean collect(ICalComponent*, ICalTime* start, ICalTime* end, gpointer data, GCancellable*,
                            GError**) {
        auto& reference = *static_cast<ReferenceInstances*>(data);
        const Date begins = moment(start);
        const Date finishes = moment(end);
        if (occurrenceOverlaps(begins, finishes, reference.from, reference.to)) {
            reference.instances.emplace_back(begins, finishes);
        }
        return reference.instances.size() < reference.count;
    }
};

// The calendar "Personal" as another program on the desktop writes to it.
class CalendarWriter {
public:
    CalendarWriter() {
        GError* error = nullptr;
        registry_ = e_source_registry_new_sync(nullptr, &error);
        if (!registry_) {
            failure_ = error->message;
            g_clear_error(&error);
            return;
        }
        personal_ = e_source_registry_ref_builtin_calendar(registry_);
        client_ = e_cal_client_connect_sync(personal_, E_CAL_CLIENT_SOURCE_TYPE_EVENTS,
                                            static_cast<guint32>(-1), nullptr, &error);
        if (!client_) {
            failure_ = error->message;
            g_clear_error(&error);
        }
    }
    ~CalendarWriter() {
        g_clear_object(&client_);
        g_clear_object(&personal_);
        g_clear_object(&registry_);
    }
    CalendarWriter(const CalendarWriter&) = delete;
    CalendarWriter& operator=(const CalendarWriter&) = delete;

    const std::string& failure() const { return failure_; }

    void add(const std::string& lines) {
        const std::string text = "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
        ICalComponent* component = i_cal_component_new_from_string(text.c_str());
        ASSERT_NE(component, nullptr) << text;
        GError* error = nullptr;
        const gboolean created = e_cal_client_create_object_sync(
            E_CAL_CLIENT(client_), component, E_CAL_OPERATION_FLAG_NONE, nullptr, nullptr, &error);
        if (created) {
            added_.emplace_back(i_cal_component_get_uid(component));
        }
        g_object_unref(component);
        EXPECT_TRUE(created) << (error ? error->message : "");
        g_clear_error(&error);
    }

    // Every event this writer added is taken out again, so that the next test reads a calendar without
    // them.
    void removeAdded() {
        for (const std::string& uid : added_) {
            GError* error = nullptr;
            EXPECT_TRUE(e_cal_client_remove_object_sync(E_CAL_CLIENT(client_), uid.c_str(), nullptr,
                                                        E_CAL_OBJ_MOD_ALL, E_CAL_OPERATION_FLAG_NONE, nullptr,
                                                        &error))
                << uid << ": " << (error ? error->message : "");
            g_clear_error(&error);
        }
        added_.clear();
    }

    // The instances Evolution Data Server itself generates for an event written as `lines`, from its
    // start on, as start and end: the first `count` of those that overlap [from, to).
    std::vector<std::pair<Date, Date>> instancesEvolutionGenerates(const std::string& lines, Date from,
                                                                   Date to, std::size_t count) const {
        const std::string text = "BEGIN:VEVENT\r\n" + lines + "END:VEVENT\r\n";
        ICalComponent* component = i_cal_component_new_from_string(text.c_str());
        ReferenceInstances reference{from, to, count, {}};
        ICalTimezone* utc = i_cal_timezone_get_utc_timezone();
        ICalTime* start = i_cal_time_new_from_timet_with_zone(
            static_cast<time_t>(std::floor(from.secondsSince1970())), FALSE, utc);
        ICalTime* end = i_cal_time_new_from_timet_with_zone(
            static_cast<time_t>(std::ceil(to.secondsSince1970())), FALSE, utc);
        e_cal_recur_generate_instances_sync(component, start, end, &ReferenceInstances::collect, &reference,
                                            e_cal_client_tzlookup_cb, client_, berlin(), nullptr, nullptr);
        g_object_unref(end);
        g_object_unref(start);
        g_object_unref(component);
        return reference.instances;
    }

    void setPersonalColor(const char* color) {
        auto* extension =
            static_cast<ESourceSelectable*>(e_source_get_extension(personal_, E_SOURCE_EXTENSION_CALENDAR));
        e_source_selectable_set_color(extension, color);
        GError* error = nullptr;
        EXPECT_TRUE(e_source_write_sync(personal_, nullptr, &error)) << (error ? error->message : "");
        g_clear_error(&error);
    }

private:
    ESourceRegistry* registry_ = nullptr;
    ESource* personal_ = nullptr;
    EClient* client_ = nullptr;
    std::string failure_;
    std::vector<std::string> added_;
};

// The bus and the home EDS runs in, shared by the tests of one process: GLib keeps its connection to
// the session bus for the life of the process, so a bus cannot be replaced between tests.
struct EvolutionSession {
    tamsel::testing::IsolatedHome home;
    std::unique_ptr<tamsel::testing::PrivateBus> bus;
    std::string whyNot;
};

class EvolutionCalendarStoreTests : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        session = new EvolutionSession;
        tamsel::testing::ScopedEnvironment& environment = session->home.environment();
        environment.set("TZ", "Europe/Berlin");
        // EDS keeps its settings in memory rather than starting dconf on the bus.
        environment.set("GSETTINGS_BACKEND", "memory");
        const std::filesystem::path runtime = session->home.home() / "runtime";
        std::filesystem::create_directories(runtime);
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        environment.set("XDG_RUNTIME_DIR", runtime.string());
        bool missingProgram = false;
        session->bus = tamsel::testing::PrivateBus::start(
            tamsel::testing::PrivateBus::Services::installedSessionServices, session->whyNot, missingProgram);
        if (session->bus) {
            environment.set("DBUS_SESSION_BUS_ADDRESS", session->bus->address());
        }
    }

    static void TearDownTestSuite() {
        delete session;
        session = nullptr;
    }

    void SetUp() override {
        if (!session->bus) {
            GTEST_SKIP() << "no private session bus for Evolution Data Server: " << session->whyNot;
        }
        store = std::make_shared<EvolutionCalendarModule>();
        if (store->authorizationStatus() != CalendarAuthorization::fullAccess) {
            GTEST_SKIP() << "Evolution Data Server did not start on the private session bus "
                            "(is the evolution-data-server package installed?)";
        }
        writer = std::make_unique<CalendarWriter>();
        ASSERT_EQ(writer->failure(), "");
    }

    void TearDown() override {
        feed.reset();
        if (writer) {
            writer->removeAdded();
        }
        writer.reset();
        store.reset();
        // What EDS left to finish on this thread's default context lets go of the bus.
        while (g_main_context_iteration(nullptr, FALSE)) {
        }
    }

    tamsel::CalendarFeed& makeFeed() {
        feed = std::make_unique<tamsel::CalendarFeed>(tamsel::CalendarFeed::Sources{
            store, &defaults, {clock, wall.reader(), [] { return *Calendar::inTimeZone("Europe/Berlin"); }}});
        return *feed;
    }

    // The next snapshot that passes `test`, waiting at most `patience`; none when it does not come.
    std::optional<Snapshot> snapshotWhere(const std::function<bool(const Snapshot&)>& test,
                                          std::chrono::seconds patience = 30s) {
        std::stop_source giveUp;
        std::jthread timer([&giveUp, patience](std::stop_token done) {
            std::mutex mutex;
            std::condition_variable_any never;
            std::unique_lock lock(mutex);
            never.wait_for(lock, done, patience, [] { return false; });
            if (!done.stop_requested()) {
                giveUp.request_stop();
            }
        });
        while (std::optional<Snapshot> snapshot = feed->snapshots().next(giveUp.get_token())) {
            if (test(*snapshot)) {
                return snapshot;
            }
        }
        return std::nullopt;
    }

    // The occurrences of the personal calendar in the fortnight from the test's day on, as the feed
    // asks for them; none when the store has not answered within `patience`. A read that does not end
    // is left to its thread, which keeps the store it reads, so that the test can end.
    std::optional<std::vector<EventOccurrence>> fortnight(std::chrono::seconds patience = 60s) {
        auto answer = std::make_shared<std::promise<std::vector<EventOccurrence>>>();
        std::future<std::vector<EventOccurrence>> answered = answer->get_future();
        std::thread([store = store, answer] {
            const Date start = Date::fromSecondsSince1970(december17);
            answer->set_value(
                store->occurrences(start, start.addingSeconds(14 * 86400.0), {"system-calendar"}));
        }).detach();
        if (answered.wait_for(patience) != std::future_status::ready) {
            return std::nullopt;
        }
        return answered.get();
    }

    static inline EvolutionSession* session = nullptr;
    tamsel::testing::TemporaryDirectory directory;
    std::shared_ptr<CalendarStore> store;
    std::unique_ptr<CalendarWriter> writer;
    UserDefaults defaults{directory.path() / "defaults.json"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // 11:00 in Berlin.
    ManualWallClock wall{Date::fromSecondsSince1970(december17 + 10 * 3600)};
    std::unique_ptr<tamsel::CalendarFeed> feed;
};

TEST_F(EvolutionCalendarStoreTests, EventsInThePersonalCalendarComeBackAsMeetings) {
    writer->add("UID:standup\r\nSUMMARY:Standup\r\nDTSTART:20261217T080000Z\r\nDTEND:20261217T083000Z\r\n"
                "RRULE:FREQ=DAILY;COUNT=3\r\n"
                "ATTENDEE;CN=Ann;PARTSTAT=ACCEPTED:MAILTO:ann@example.com\r\n"
                "ATTENDEE;CUTYPE=ROOM;CN=Room 4:mailto:room4@example.com\r\n"
                "ATTENDEE:mailto:bob@example.com\r\n"
                "URL:https://meet.google.com/abc-defg-hij\r\n");
    // A floating time is the user's local time: 15:00 in Berlin.
    writer->add("UID:review\r\nSUMMARY:Review\r\nDTSTART:20261217T150000\r\nDTEND:20261217T160000\r\n"
                "LOCATION:Room 1\r\nDESCRIPTION:Join at zoom.us/j/123 please\r\n");
    writer->add("UID:lunch\r\nSUMMARY:Lunch\r\nDTSTART:20261217T110000Z\r\nDTEND:20261217T120000Z\r\n");
    writer->add("UID:party\r\nSUMMARY:Party\r\nDTSTART;VALUE=DATE:20261218\r\nDTEND;VALUE=DATE:20261219\r\n"
                "ATTENDEE;CN=Ann:mailto:ann@example.com\r\nURL:https://zoom.us/j/9\r\n");

    makeFeed().start();
    const std::optional<Snapshot> snapshot = snapshotWhere([](const Snapshot&) { return true; });
    ASSERT_TRUE(snapshot.has_value());
    EXPECT_EQ(snapshot->access, tamsel::CalendarFeed::Access::granted);
    std::vector<std::string> ids;
    std::vector<tamsel::CalendarMeeting> meetings;
    // Other tests of the process write to the same calendar.
    for (const tamsel::CalendarMeeting& meeting : snapshot->meetings) {
        if (meeting.id.starts_with("standup@") || meeting.id.starts_with("review@") ||
            meeting.id.starts_with("lunch@") || meeting.id.starts_with("party@")) {
            ids.push_back(meeting.id);
            meetings.push_back(meeting);
        }
    }
    const std::int64_t standup = december17 + 8 * 3600;
    EXPECT_EQ(ids, (std::vector<std::string>{edsMeetingID("standup", standup),
                                             edsMeetingID("review", december17 + 14 * 3600),
                                             edsMeetingID("standup", standup + 86400),
                                             edsMeetingID("standup", standup + 2 * 86400)}));
    ASSERT_EQ(meetings.size(), 4u);
    const tamsel::CalendarMeeting& first = meetings[0];
    EXPECT_EQ(first.title, "Standup");
    EXPECT_EQ(first.start, Date::fromSecondsSince1970(static_cast<double>(standup)));
    EXPECT_EQ(first.end, Date::fromSecondsSince1970(static_cast<double>(standup + 1800)));
    EXPECT_EQ(first.attendees, (std::vector<std::string>{"Ann", "bob@example.com"}));
    ASSERT_TRUE(first.videoURL.has_value());
    EXPECT_EQ(first.videoURL->string(), "https://meet.google.com/abc-defg-hij");
    EXPECT_EQ(first.calendarID, "system-calendar");
    ASSERT_TRUE(meetings[1].videoURL.has_value());
    EXPECT_EQ(meetings[1].videoURL->string(), "http://zoom.us/j/123");
    EXPECT_TRUE(meetings[1].attendees.empty());

    const auto calendar = [&](const std::string& id) {
        const auto found = std::ranges::find(snapshot->calendars, id, &tamsel::CalendarInfo::id);
        return found == snapshot->calendars.end() ? tamsel::CalendarInfo{} : *found;
    };
    EXPECT_EQ(calendar("system-calendar").name, "Personal");
    EXPECT_EQ(calendar("system-calendar").account, "On This Computer");
    EXPECT_TRUE(calendar("system-calendar").included);
    EXPECT_EQ(calendar("birthdays").name, "Birthdays & Anniversaries");
    EXPECT_FALSE(calendar("birthdays").included);
}

TEST_F(EvolutionCalendarStoreTests, NewEventsAndCalendarChangesPublishSnapshotsByThemselves) {
    makeFeed().start();
    const std::string late = edsMeetingID("late", december17 + 16 * 3600);
    const auto hasLateCall = [&late](const Snapshot& snapshot) {
        return std::ranges::find(snapshot.meetings, late, &tamsel::CalendarMeeting::id) !=
               snapshot.meetings.end();
    };
    const std::optional<Snapshot> before = snapshotWhere([](const Snapshot&) { return true; });
    ASSERT_TRUE(before.has_value());
    EXPECT_FALSE(hasLateCall(*before));

    writer->add("UID:late\r\nSUMMARY:Late call\r\nDTSTART:20261217T160000Z\r\nDTEND:20261217T170000Z\r\n"
                "ATTENDEE;CN=Ann:mailto:ann@example.com\r\n");
    const std::optional<Snapshot> withEvent = snapshotWhere(hasLateCall);
    EXPECT_TRUE(withEvent.has_value()) << "no snapshot with the new event";

    writer->setPersonalColor("#ff0000");
    const std::optional<Snapshot> recoloured = snapshotWhere([](const Snapshot& snapshot) {
        return std::ranges::any_of(snapshot.calendars, [](const tamsel::CalendarInfo& info) {
            return info.id == "system-calendar" && info.colorHex == 0xFF0000;
        });
    });
    EXPECT_TRUE(recoloured.has_value()) << "no snapshot with the new colour";
}

// Anyone can send an invitation: one that repeats every minute or second, or ends past
// the years a moment can hold, is read in limited time and room, and the other events stay.
TEST_F(EvolutionCalendarStoreTests, EventsAnyoneCanSendAreCutShortAndTheOthersStay) {
    writer->add("UID:minutely\r\nSUMMARY:Flood\r\nDTSTART:20261217T000000Z\r\nDTEND:20261217T000030Z\r\n"
                "RRULE:FREQ=MINUTELY\r\n");
    writer->add("UID:secondly\r\nSUMMARY:Flood\r\nDTSTART:20261217T000000Z\r\nDTEND:20261217T000001Z\r\n"
                "RRULE:FREQ=SECONDLY\r\n");
    writer->add("UID:endless\r\nSUMMARY:Far\r\nDTSTART:20261217T090000Z\r\nDTEND:23000101T000000Z\r\n");
    writer->add("UID:coffee\r\nSUMMARY:Coffee\r\nDTSTART:20261217T140000Z\r\nDTEND:20261217T143000Z\r\n");
    LogCapture log;
    const Date start = Date::fromSecondsSince1970(december17);
    const auto began = std::chrono::steady_clock::now();
    const std::vector<EventOccurrence> found =
        store->occurrences(start, start.addingSeconds(14 * 86400.0), {"system-calendar"});
    const auto took = std::chrono::steady_clock::now() - began;
    // The read's own limit is 5 s; the margin is for a busy machine.
    EXPECT_LT(took, 20s);
    std::map<std::string, std::size_t> perEvent;
    for (const EventOccurrence& occurrence : found) {
        ++perEvent[occurrence.itemIdentifier];
        ASSERT_TRUE(occurrence.startDate && occurrence.endDate);
        EXPECT_GE(*occurrence.endDate, *occurrence.startDate) << occurrence.itemIdentifier;
    }
    EXPECT_LE(found.size(), CalendarStore::maximumOccurrencesPerRead);
    EXPECT_EQ(perEvent["minutely"], CalendarStore::maximumOccurrencesPerEvent);
    EXPECT_LE(perEvent["secondly"], CalendarStore::maximumOccurrencesPerEvent);
    EXPECT_LE(perEvent["ancient"], CalendarStore::maximumOccurrencesPerEvent);
    EXPECT_EQ(perEvent["endless"], 0u);
    EXPECT_EQ(perEvent["coffee"], 1u);
    EXPECT_TRUE(std::ranges::any_of(log.messages(), [](const std::string& message) {
        return message == "calendar event repeating MINUTELY cut after 500 occurrences";
    })) << testing::PrintToString(log.messages());
}

std::map<std::string, std::vector<Date>> startsByEvent(const std::vector<EventOccurrence>& occurrences) {
    std::map<std::string, std::vector<Date>> starts;
    for (const EventOccurrence& occurrence : occurrences) {
        starts[occurrence.itemIdentifier].push_back(*occurrence.startDate);
    }
    return starts;
}

// An event that has repeated every minute or second since long before the day read, as anyone can
// send one, costs only its own occurrences: the read ends well within its time, keeps the event's
// occurrences of the window (or, where even reaching the window takes too long, cuts the event), and
// reads every other event. Each cut is logged once, however often the calendar is read.
TEST_F(EvolutionCalendarStoreTests, AnEventRepeatingSinceLongAgoCostsOnlyItsOwnOccurrences) {
    writer->add("UID:minutes\r\nSUMMARY:Flood\r\nDTSTART:20250101T000000Z\r\nDTEND:20250101T000030Z\r\n"
                "RRULE:FREQ=MINUTELY\r\n");
    writer->add("UID:seconds\r\nSUMMARY:Flood\r\nDTSTART:20250101T000000Z\r\nDTEND:20250101T000001Z\r\n"
                "RRULE:FREQ=SECONDLY\r\n");
    // With a BY part, libical's instances depend on where it starts: they can only be generated from
    // the first, two years of seconds before the window.
    writer->add("UID:filtered\r\nSUMMARY:Flood\r\nDTSTART:20250101T000000Z\r\nDTEND:20250101T000001Z\r\n"
                "RRULE:FREQ=SECONDLY;BYSECOND=0\r\n");
    writer->add("UID:coffee-today\r\nSUMMARY:Coffee\r\nDTSTART:20261217T140000Z\r\n"
                "DTEND:20261217T143000Z\r\n");
    LogCapture log;
    const Date start = Date::fromSecondsSince1970(december17);
    for (int read = 1; read <= 2; ++read) {
        const auto began = std::chrono::steady_clock::now();
        const std::optional<std::vector<EventOccurrence>> found = fortnight();
        ASSERT_TRUE(found.has_value()) << "read " << read << " did not end";
        // It takes a few hundredths of a second; at its own limit it would have given up on the
        // others.
        EXPECT_LT(std::chrono::steady_clock::now() - began, CalendarStore::occurrenceReadPatience)
            << "read " << read;
        std::map<std::string, std::vector<Date>> starts = startsByEvent(*found);
        EXPECT_EQ(starts["coffee-today"], std::vector{start.addingSeconds(14 * 3600.0)}) << "read " << read;
        for (const auto& [event, every] : {std::pair{"minutes", 60.0}, std::pair{"seconds", 1.0}}) {
            const std::vector<Date>& kept = starts[event];
            ASSERT_EQ(kept.size(), CalendarStore::maximumOccurrencesPerEvent) << event << ", read " << read;
            // The occurrence that ends as the window begins is not in it.
            EXPECT_EQ(kept.front(), start) << event;
            EXPECT_EQ(kept.back(), start.addingSeconds(every * (kept.size() - 1))) << event;
        }
        EXPECT_LE(starts["filtered"].size(), CalendarStore::maximumOccurrencesPerEvent);
    }
    std::map<std::string, int> cuts;
    for (const std::string& message : log.messages()) {
        if (message.starts_with("calendar event ")) {
            ++cuts[message];
        }
    }
    EXPECT_EQ(cuts, (std::map<std::string, int>{
                        {"calendar event repeating MINUTELY cut after 500 occurrences", 1},
                        {"calendar event repeating SECONDLY cut after 500 occurrences", 1},
                        {"calendar event repeating SECONDLY cut after 0 occurrences: expanding it takes "
                         "too long",
                         1},
                    }));
}

// An event repeating since long before the window has the occurrences Evolution Data Server itself
// generates from the event's first one, whether the store generates them from close to the window or
// from the first too: the same phase for every interval, the same local times across changes to and
// from summer time, those excepted left out, and those that began before the window but reach into it.
TEST_F(EvolutionCalendarStoreTests, AnEventRepeatingSinceLongAgoHasTheOccurrencesEvolutionGenerates) {
    struct Case {
        const char* uid;
        std::string lines;
    };
    const std::vector<Case> cases = {
        {"every-7-minutes", "DTSTART:20260301T000030Z\r\nDTEND:20260301T000130Z\r\n"
                            "RRULE:FREQ=MINUTELY;INTERVAL=7\r\n"},
        {"every-15-minutes-local", "DTSTART:20250301T003000\r\nDTEND:20250301T004000\r\n"
                                   "RRULE:FREQ=MINUTELY;INTERVAL=15\r\n"},
        {"every-7-minutes-local", "DTSTART:20260801T000000\r\nDTEND:20260801T000100\r\n"
                                  "RRULE:FREQ=MINUTELY;INTERVAL=7\r\n"},
        {"hourly-in-berlin", "DTSTART;TZID=Europe/Berlin:20200105T013000\r\n"
                             "DTEND;TZID=Europe/Berlin:20200105T014500\r\nRRULE:FREQ=HOURLY\r\n"},
        {"every-5-hours-in-berlin", "DTSTART;TZID=Europe/Berlin:20200105T013000\r\n"
                                    "DTEND;TZID=Europe/Berlin:20200105T020000\r\n"
                                    "RRULE:FREQ=HOURLY;INTERVAL=5\r\n"},
        {"mornings-every-half-minute", "DTSTART:20261210T090000\r\nDTEND:20261210T090010\r\n"
                                       "RRULE:FREQ=MINUTELY;BYSECOND=0,30;BYHOUR=9,10\r\n"},
        {"every-3-minutes-but-two", "DTSTART:20260601T000000Z\r\nDTEND:20260601T000030Z\r\n"
                                    "RRULE:FREQ=MINUTELY;INTERVAL=3\r\n"
                                    "EXDATE:20261217T000000Z,20261217T000600Z\r\n"},
        {"minutes-until", "DTSTART:20261001T000000Z\r\nDTEND:20261001T000030Z\r\n"
                          "RRULE:FREQ=MINUTELY;UNTIL=20261217T003000Z\r\n"},
        {"overlapping-every-4-hours", "DTSTART:20260101T010000Z\r\nDTEND:20260101T110000Z\r\n"
                                      "RRULE:FREQ=HOURLY;INTERVAL=4\r\n"},
        {"daily-since-1990", "DTSTART:19900101T083000Z\r\nDTEND:19900101T090000Z\r\nRRULE:FREQ=DAILY\r\n"},
        {"weekdays-in-new-york", "DTSTART;TZID=America/New_York:20150105T093000\r\n"
                                 "DTEND;TZID=America/New_York:20150105T100000\r\n"
                                 "RRULE:FREQ=DAILY;BYDAY=MO,WE,FR\r\n"},
        {"fortnightly", "DTSTART:20200107T150000Z\r\nDTEND:20200107T160000Z\r\n"
                        "RRULE:FREQ=WEEKLY;INTERVAL=2;BYDAY=TU,TH\r\n"},
        {"every-3-days", "DTSTART;VALUE=DATE:20100101\r\nDTEND;VALUE=DATE:20100102\r\n"
                         "RRULE:FREQ=DAILY;INTERVAL=3\r\n"},
    };
    const Date start = Date::fromSecondsSince1970(december17);
    // As seconds since the test's day began, which a failure shows readably.
    const auto fromTheDay = [&start](const std::pair<Date, Date>& occurrence) {
        return std::pair{occurrence.first.secondsSince1970() - start.secondsSince1970(),
                         occurrence.second.secondsSince1970() - start.secondsSince1970()};
    };
    constexpr std::size_t compared = 60;
    // One at a time: a read keeps at most 2,000 occurrences in all.
    for (const Case& event : cases) {
        const std::string lines = std::string("UID:") + event.uid + "\r\nSUMMARY:Repeating\r\n" + event.lines;
        writer->add(lines);
        const std::optional<std::vector<EventOccurrence>> found = fortnight();
        ASSERT_TRUE(found.has_value()) << event.uid << ": the read did not end";
        std::vector<std::pair<double, double>> kept;
        for (const EventOccurrence& occurrence : *found) {
            if (occurrence.itemIdentifier == event.uid) {
                kept.push_back(fromTheDay({*occurrence.startDate, *occurrence.endDate}));
            }
        }
        std::ranges::sort(kept);
        kept.resize(std::min(kept.size(), compared));
        std::vector<std::pair<double, double>> expected;
        for (const std::pair<Date, Date>& occurrence :
             writer->instancesEvolutionGenerates(lines, start, start.addingSeconds(14 * 86400.0), compared)) {
            expected.push_back(fromTheDay(occurrence));
        }
        EXPECT_FALSE(expected.empty()) << event.uid;
        EXPECT_EQ(kept, expected) << event.uid;
        writer->removeAdded();
    }
}

} // namespace
} // namespace platform
