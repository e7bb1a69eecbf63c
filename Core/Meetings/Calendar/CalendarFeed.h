#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Core/Meetings/Calendar/CalendarInfo.h"
#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Calendar/CalendarStore.h"
#include "Platform/Calendar/DayChangeTimer.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Log/Logger.h"

namespace tamsel {

// The user's calendars and upcoming calendar meetings, published as snapshots. Once a read with access
// has happened, every change of the calendar store and every change of the local day publishes a new
// snapshot by itself. Its operations run one at a time on the feed's own queue; callers on other
// threads block until theirs is done.
class CalendarFeed {
public:
    // Calendar permission as the app sees it; the raw values are the case names.
    class Access {
    public:
        enum class Case { notDetermined, granted, denied };
        using enum Case;

        constexpr Access(Case value) : value_(value) {}
        // Full access is granted; restricted, denied and write-only access are no usable access.
        static Access of(platform::CalendarAuthorization status);
        static std::optional<Access> fromRawValue(std::string_view rawValue);

        constexpr Case value() const { return value_; }
        std::string_view rawValue() const;

        friend constexpr bool operator==(Access, Access) = default;

    private:
        Case value_;
    };

    struct Snapshot {
        Access access = Access::notDetermined;
        // Today's meetings and those of the next two later days that have meetings, sorted by start,
        // then id; empty unless access is granted.
        std::vector<CalendarMeeting> meetings;
        // Every calendar, sorted by account, then name, then id; empty unless access is granted.
        std::vector<CalendarInfo> calendars;

        friend bool operator==(const Snapshot&, const Snapshot&) = default;
    };

    using SnapshotStream = platform::AsyncStream<Snapshot>;

    struct Sources {
        std::shared_ptr<platform::CalendarStore> store = platform::CalendarStore::installed();
        // Where the include choices are kept.
        platform::UserDefaults* defaults = &platform::UserDefaults::standard();
        // The clock, wall clock and calendar that say what today is and when it ends.
        platform::DayChangeTimer::Sources days;
    };

    // The colour of a calendar without one that converts to sRGB.
    static constexpr std::uint32_t defaultColorHex = 0x5E88C1;

    CalendarFeed();
    explicit CalendarFeed(Sources sources);
    // Stops watching the store and the day, then finishes the operations already queued.
    ~CalendarFeed();
    CalendarFeed(const CalendarFeed&) = delete;
    CalendarFeed& operator=(const CalendarFeed&) = delete;

    // The published snapshots, for a single consumer. Only the newest snapshot not yet taken is kept;
    // the stream never finishes while the feed exists.
    SnapshotStream& snapshots() { return snapshots_; }

    // Publishes the current snapshot.
    void start();
    // Asks for calendar access when the user has not been asked yet, then publishes and answers the
    // snapshot built afterwards; otherwise answers the current snapshot and publishes nothing. A request
    // that fails is logged, not thrown. Other operations may run while the user is being asked.
    Snapshot requestAccess();
    // Records the choice for a calendar of the store and publishes the snapshot built afterwards.
    // Without access, or for an identifier that names no calendar, nothing is written or published and
    // the current snapshot is answered. Throws FileError when the choice cannot be written.
    Snapshot setIncluded(bool included, std::string_view calendarID);

    // 0xRRGGBB of an sRGB colour, each component rounded to the nearest of 255 steps; defaultColorHex
    // when there is no colour or a component lies outside 0...1.
    static std::uint32_t colorHex(const std::optional<platform::CalendarColor>& color);

private:
    CalendarFeed(Sources sources, std::pair<SnapshotStream, SnapshotStream::Continuation> stream);

    Snapshot current();
    std::vector<CalendarInfo> readCalendars();
    std::vector<CalendarMeeting> read(const std::vector<CalendarInfo>& calendars, platform::Date now,
                                      const platform::Calendar& calendar);
    // Starts watching the store and the day, the day of `now` counting as today.
    void observeChanges(platform::Date now);
    void publish(const Snapshot& snapshot);
    // What a store change or a new day does: a full re-read, published.
    void publishAfterChange();

    const Sources sources_;
    SnapshotStream snapshots_;
    const SnapshotStream::Continuation continuation_;
    const platform::Logger logger_;
    bool observing_ = false;
    // The feed's executor; the change sources below post to it, so they end before it does.
    platform::SerialQueue queue_;
    std::unique_ptr<platform::CalendarStore::Subscription> storeChanges_;
    std::unique_ptr<platform::DayChangeTimer> dayChanges_;
};

} // namespace tamsel
