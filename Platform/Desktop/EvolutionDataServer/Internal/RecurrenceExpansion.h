#pragma once

// Private to Platform/Desktop/EvolutionDataServer.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <libecal/libecal.h>

#include "Platform/Desktop/GLib/GObjectPointer.h"

namespace platform::evolution {

// Keeps the work of generating one event's instances within a bound. Evolution Data Server generates a
// repeating event's instances from its first one, however long ago that was, and does not stop for a
// cancelled read while it gets to the ones asked for: an event anyone can send, repeating every second
// since last year, would take minutes to reach today. So the instances of a stretch of time are
// generated from a copy of the event that starts shortly before it, where that gives the very same
// instances (a single plain rule repeating at a fixed length of time), and a generation never passes
// through more than `maximumRepetitions` of the event's repetitions: what lies further cannot be had.
class RecurrenceExpansion {
public:
    // At about 5 microseconds a repetition in EDS (three times that for a rule that filters), a
    // generation takes a fraction of a second at most.
    static constexpr std::uint64_t maximumRepetitions = 40'000;

    // One generation: what to hand to EDS, and the end of the stretch it may cover.
    struct Step {
        ICalComponent* component;
        std::int64_t end;
    };

    // `event` stays the caller's and must outlive this. Zones named by the event are looked up in
    // `client`'s calendar; floating and date-only times are in `localZone`.
    RecurrenceExpansion(ICalComponent* event, ECalClient* client, ICalTimezone* localZone);
    RecurrenceExpansion(const RecurrenceExpansion&) = delete;
    RecurrenceExpansion& operator=(const RecurrenceExpansion&) = delete;

    bool repeats() const { return repeats_; }
    // A first stretch to generate, in seconds: about as long as 512 of the event's instances take.
    std::int64_t firstSpan() const;
    // The generation of the instances from `begin` on, up to `end` or less (seconds since 1970); none
    // when even a second of it passes through too many repetitions. The component it names is valid
    // until the next step.
    std::optional<Step> step(std::int64_t begin, std::int64_t end);
    // How the event repeats, for the log: its first rule's frequency ("MINUTELY"), or "by date".
    std::string frequency() const;

private:
    struct Rule {
        // The length of one repetition, in seconds; months and years count at their shortest.
        std::int64_t periodSeconds = 0;
        // Instances one repetition can give, at most.
        std::uint64_t instancesPerPeriod = 1;
        // The rule has BY parts, whose instances depend on where EDS starts with them.
        bool byParts = false;
        // The rule counts its instances: from its first only can the counting be done.
        bool counted = false;
        // At most this many repetitions, when every repetition gives an instance and the rule counts.
        std::optional<std::uint64_t> countedRepetitions;
        std::optional<std::int64_t> until;
        ICalRecurrenceFrequency frequency = I_CAL_NO_RECURRENCE;
    };

    Rule ruleOf(ICalRecurrence* recurrence) const;
    // The zone of a time the event gives; none when the calendar does not know the one it names.
    ICalTimezone* zoneOf(ICalProperty* property, ICalTime* time) const;
    // The repetitions passed through from `from` to `to` (seconds since 1970), instances made included.
    std::uint64_t work(std::int64_t from, std::int64_t to) const;
    // Whether a later start gives the same instances (see the definition).
    bool movable() const;
    // The copy of the event that starts as late as it can before `begin`, less a margin, and when its
    // first instance is then (seconds since 1970); the event itself when it starts late enough already.
    std::pair<ICalComponent*, std::int64_t> startingBefore(std::int64_t begin);

    ICalComponent* event_;
    ECalClient* client_;
    ICalTimezone* localZone_;
    bool repeats_ = false;
    // The repeating rules first, then the exception rules, which EDS generates as well.
    std::vector<Rule> rules_;
    bool exceptionRules_ = false;
    glib::GObjectPointer<ICalTime> start_;
    glib::GObjectPointer<ICalTime> end_;
    ICalTimezone* startZone_ = nullptr;
    bool startZoneKnown_ = false;
    std::optional<std::int64_t> startSeconds_;
    std::int64_t durationSeconds_ = 0;
    glib::GObjectPointer<ICalComponent> moved_;
};

} // namespace platform::evolution
