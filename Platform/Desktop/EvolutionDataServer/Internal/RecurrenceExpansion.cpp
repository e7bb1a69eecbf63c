#include "Platform/Desktop/EvolutionDataServer/Internal/RecurrenceExpansion.h"

#include <algorithm>
#include <limits>

namespace platform::evolution {
namespace {

using glib::GObjectPointer;

constexpr std::int64_t secondsPerDay = 86400;
// A stretch in local time is generated from at least this much before it: the hour a change from
// summer time repeats, and as much again for an event's length, which EDS may count in local time.
constexpr std::int64_t localTimeMargin = 3 * 3600;

std::int64_t periodOf(ICalRecurrenceFrequency frequency) {
    switch (frequency) {
    case I_CAL_SECONDLY_RECURRENCE:
        return 1;
    case I_CAL_MINUTELY_RECURRENCE:
        return 60;
    case I_CAL_HOURLY_RECURRENCE:
        return 3600;
    case I_CAL_DAILY_RECURRENCE:
        return secondsPerDay;
    case I_CAL_WEEKLY_RECURRENCE:
        return 7 * secondsPerDay;
    case I_CAL_MONTHLY_RECURRENCE:
        return 28 * secondsPerDay;
    case I_CAL_YEARLY_RECURRENCE:
        return 365 * secondsPerDay;
    default:
        return 0;
    }
}

// The values of one BY part of a rule.
std::uint64_t valueCount(GArray* (*values)(ICalRecurrence*), ICalRecurrence* rule) {
    GArray* array = values(rule);
    std::uint64_t count = 0;
    for (guint index = 0; array && index < array->len; ++index) {
        if (g_array_index(array, gshort, index) != I_CAL_RECURRENCE_ARRAY_MAX) {
            ++count;
        }
    }
    if (array) {
        g_array_unref(array);
    }
    return count;
}

// A time's fields as seconds, as if they were UTC: local time counted on a clock that never changes.
std::int64_t fieldSeconds(ICalTime* time) {
    // Days from 1970-01-01 to a Gregorian date (Howard Hinnant's days_from_civil).
    const std::int64_t month = i_cal_time_get_month(time);
    const std::int64_t year = i_cal_time_get_year(time) - (month <= 2 ? 1 : 0);
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear =
        (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + i_cal_time_get_day(time) - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    const std::int64_t days = era * 146097 + dayOfEra - 719468;
    std::int64_t seconds = days * secondsPerDay;
    if (!i_cal_time_is_date(time)) {
        seconds +=
            i_cal_time_get_hour(time) * 3600 + i_cal_time_get_minute(time) * 60 + i_cal_time_get_second(time);
    }
    return seconds;
}

} // namespace

RecurrenceExpansion::RecurrenceExpansion(ICalComponent* event, ECalClient* client, ICalTimezone* localZone)
    : event_(event), client_(client), localZone_(localZone),
      repeats_(e_cal_util_component_has_recurrences(event)) {
    if (!repeats_) {
        return;
    }
    for (const ICalPropertyKind kind : {I_CAL_RRULE_PROPERTY, I_CAL_EXRULE_PROPERTY}) {
        for (GObjectPointer<ICalProperty> property(i_cal_component_get_first_property(event, kind)); property;
             property.reset(i_cal_component_get_next_property(event, kind))) {
            GObjectPointer<ICalRecurrence> recurrence(kind == I_CAL_RRULE_PROPERTY
                                                          ? i_cal_property_get_rrule(property.get())
                                                          : i_cal_property_get_exrule(property.get()));
            if (recurrence) {
                rules_.push_back(ruleOf(recurrence.get()));
                exceptionRules_ = exceptionRules_ || kind == I_CAL_EXRULE_PROPERTY;
            }
        }
    }

    GObjectPointer<ICalProperty> start(i_cal_component_get_first_property(event, I_CAL_DTSTART_PROPERTY));
    if (!start) {
        return;
    }
    start_.reset(i_cal_property_get_dtstart(start.get()));
    startZone_ = zoneOf(start.get(), start_.get());
    startZoneKnown_ = startZone_ != nullptr;
    if (!startZoneKnown_) {
        // Only the cost is counted from the start then, which a few hours do not change.
        startZone_ = localZone_;
    }
    startSeconds_ = i_cal_time_as_timet_with_zone(start_.get(), startZone_);
    if (GObjectPointer<ICalProperty> end(i_cal_component_get_first_property(event, I_CAL_DTEND_PROPERTY));
        end) {
        end_.reset(i_cal_property_get_dtend(end.get()));
        if (ICalTimezone* endZone = zoneOf(end.get(), end_.get())) {
            durationSeconds_ = i_cal_time_as_timet_with_zone(end_.get(), endZone) - *startSeconds_;
        }
    } else if (GObjectPointer<ICalProperty> duration(
                   i_cal_component_get_first_property(event, I_CAL_DURATION_PROPERTY));
               duration) {
        GObjectPointer<ICalDuration> length(i_cal_property_get_duration(duration.get()));
        durationSeconds_ = length ? i_cal_duration_as_int(length.get()) : 0;
    } else if (i_cal_time_is_date(start_.get())) {
        durationSeconds_ = secondsPerDay;
    }
    durationSeconds_ = std::max<std::int64_t>(durationSeconds_, 0);
}

RecurrenceExpansion::Rule RecurrenceExpansion::ruleOf(ICalRecurrence* recurrence) const {
    Rule rule;
    rule.frequency = i_cal_recurrence_get_freq(recurrence);
    rule.periodSeconds =
        periodOf(rule.frequency) * std::max<std::int64_t>(i_cal_recurrence_get_interval(recurrence), 1);
    const std::uint64_t seconds = valueCount(i_cal_recurrence_get_by_second_array, recurrence);
    const std::uint64_t minutes = valueCount(i_cal_recurrence_get_by_minute_array, recurrence);
    const std::uint64_t hours = valueCount(i_cal_recurrence_get_by_hour_array, recurrence);
    const std::uint64_t weekdays = valueCount(i_cal_recurrence_get_by_day_array, recurrence);
    const std::uint64_t monthDays = valueCount(i_cal_recurrence_get_by_month_day_array, recurrence);
    const std::uint64_t yearDays = valueCount(i_cal_recurrence_get_by_year_day_array, recurrence);
    const std::uint64_t weeks = valueCount(i_cal_recurrence_get_by_week_no_array, recurrence);
    const std::uint64_t months = valueCount(i_cal_recurrence_get_by_month_array, recurrence);
    const std::uint64_t positions = valueCount(i_cal_recurrence_get_by_set_pos_array, recurrence);
    // A BY part finer than the frequency gives each repetition as many instances as it has values (a
    // day part up to a month's or a year's days); any other leaves some repetitions without one.
    std::uint64_t perPeriod = 1;
    std::uint64_t expanding = 0;
    const auto expand = [&](std::uint64_t values, std::uint64_t instances) {
        if (values > 0) {
            expanding += values;
            perPeriod *= instances;
        }
    };
    const std::int64_t period = periodOf(rule.frequency);
    if (period > 1) {
        expand(seconds, seconds);
    }
    if (period > 60) {
        expand(minutes, minutes);
    }
    if (period > 3600) {
        expand(hours, hours);
    }
    const std::uint64_t dayParts = weekdays + monthDays + yearDays + weeks;
    if (rule.frequency == I_CAL_WEEKLY_RECURRENCE) {
        expand(weekdays, weekdays);
    } else if (rule.frequency == I_CAL_MONTHLY_RECURRENCE) {
        expand(weekdays + monthDays, 31);
    } else if (rule.frequency == I_CAL_YEARLY_RECURRENCE) {
        expand(dayParts, 366);
        expand(months, dayParts > 0 ? 1 : months);
    }
    rule.instancesPerPeriod = perPeriod;
    const std::uint64_t parts = seconds + minutes + hours + dayParts + months;
    rule.byParts = parts + positions > 0;
    const int count = i_cal_recurrence_get_count(recurrence);
    rule.counted = count > 0;
    // A part that is not finer than the frequency leaves some repetitions without an instance.
    if (rule.counted && positions == 0 && parts == expanding) {
        rule.countedRepetitions = static_cast<std::uint64_t>(count);
    }
    GObjectPointer<ICalTime> until(i_cal_recurrence_get_until(recurrence));
    if (until && !i_cal_time_is_null_time(until.get())) {
        rule.until = i_cal_time_as_timet_with_zone(
            until.get(), i_cal_time_is_utc(until.get()) ? i_cal_timezone_get_utc_timezone() : localZone_);
    }
    return rule;
}

ICalTimezone* RecurrenceExpansion::zoneOf(ICalProperty* property, ICalTime* time) const {
    if (i_cal_time_is_utc(time)) {
        return i_cal_timezone_get_utc_timezone();
    }
    GObjectPointer<ICalParameter> tzid(i_cal_property_get_first_parameter(property, I_CAL_TZID_PARAMETER));
    const char* name = tzid ? i_cal_parameter_get_tzid(tzid.get()) : nullptr;
    if (i_cal_time_is_date(time) || !name) {
        return localZone_;
    }
    GError* error = nullptr;
    ICalTimezone* zone = e_cal_client_tzlookup_cb(name, client_, nullptr, &error);
    g_clear_error(&error);
    return zone;
}

std::int64_t RecurrenceExpansion::firstSpan() const {
    std::int64_t span = std::numeric_limits<std::int64_t>::max() / 4;
    for (const Rule& rule : rules_) {
        if (rule.periodSeconds > 0) {
            const auto instances =
                static_cast<std::int64_t>(std::min<std::uint64_t>(rule.instancesPerPeriod, 512));
            span = std::min(span, std::max<std::int64_t>(512 / instances * rule.periodSeconds, 1));
        }
    }
    return span;
}

std::optional<RecurrenceExpansion::Step> RecurrenceExpansion::step(std::int64_t begin, std::int64_t end) {
    if (!repeats_ || !startSeconds_) {
        return Step{event_, end};
    }
    const auto [component, from] = startingBefore(begin);
    while (work(from, end) > maximumRepetitions) {
        if (end - begin <= 1) {
            return std::nullopt;
        }
        end = begin + (end - begin) / 2;
    }
    return Step{component, end};
}

std::string RecurrenceExpansion::frequency() const {
    const char* name =
        rules_.empty() ? nullptr : i_cal_recurrence_frequency_to_string(rules_.front().frequency);
    return name ? name : "by date";
}

std::uint64_t RecurrenceExpansion::work(std::int64_t from, std::int64_t to) const {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max() / 2;
    std::uint64_t total = 0;
    for (const Rule& rule : rules_) {
        if (rule.periodSeconds <= 0) {
            continue;
        }
        const std::int64_t last = rule.until ? std::min(to, *rule.until) : to;
        std::uint64_t periods =
            last > from ? static_cast<std::uint64_t>((last - from) / rule.periodSeconds) + 1 : 1;
        if (rule.countedRepetitions) {
            periods = std::min(periods, *rule.countedRepetitions);
        }
        total = std::min(most,
                         total + std::min(most / rule.instancesPerPeriod, periods) * rule.instancesPerPeriod);
    }
    return total;
}

// Only where EDS is known to give the same instances from a later start: a single plain rule (BY parts
// make libical's instances depend on where it starts with them, a count counts from the first), of a
// fixed length of time.
bool RecurrenceExpansion::movable() const {
    if (rules_.size() != 1 || exceptionRules_ || !startZoneKnown_) {
        return false;
    }
    // An event of whole days repeats by days at least, which cost little from however long ago.
    const Rule& rule = rules_.front();
    if (rule.byParts || rule.counted || rule.frequency == I_CAL_MONTHLY_RECURRENCE ||
        rule.frequency == I_CAL_YEARLY_RECURRENCE || rule.periodSeconds <= 0 ||
        i_cal_time_is_date(start_.get())) {
        return false;
    }
    if (startZone_ == i_cal_timezone_get_utc_timezone()) {
        return true;
    }
    // In local time, an instance that falls into the hour a change to summer time skips moves an hour
    // on, and every later one with it: a later start gives the same instances only where that hour is
    // whole repetitions.
    return rule.periodSeconds <= 3600 && 3600 % rule.periodSeconds == 0;
}

std::pair<ICalComponent*, std::int64_t> RecurrenceExpansion::startingBefore(std::int64_t begin) {
    if (!movable()) {
        return {event_, *startSeconds_};
    }
    // In local time, where the rule repeats: the first instance that can reach `begin` starts no earlier
    // than an event's length before it.
    const std::int64_t period = rules_.front().periodSeconds;
    GObjectPointer<ICalTime> target(i_cal_time_new_from_timet_with_zone(
        static_cast<time_t>(begin - durationSeconds_), FALSE, startZone_));
    const std::int64_t margin = startZone_ == i_cal_timezone_get_utc_timezone() ? 0 : localTimeMargin;
    const std::int64_t ahead = fieldSeconds(target.get()) - margin - fieldSeconds(start_.get());
    if (ahead < period) {
        return {event_, *startSeconds_};
    }
    // Whole repetitions later, the rule gives the same instances from there on.
    const std::int64_t shift = ahead / period * period;
    if (!moved_) {
        moved_.reset(i_cal_component_clone(event_));
    }
    const auto moveBy = [shift](ICalTime* time) {
        GObjectPointer<ICalTime> moved(i_cal_time_clone(time));
        i_cal_time_adjust(moved.get(), static_cast<gint>(shift / secondsPerDay), 0, 0,
                          static_cast<gint>(shift % secondsPerDay));
        return moved;
    };
    GObjectPointer<ICalProperty> start(
        i_cal_component_get_first_property(moved_.get(), I_CAL_DTSTART_PROPERTY));
    i_cal_property_set_dtstart(start.get(), moveBy(start_.get()).get());
    if (end_) {
        GObjectPointer<ICalProperty> end(
            i_cal_component_get_first_property(moved_.get(), I_CAL_DTEND_PROPERTY));
        i_cal_property_set_dtend(end.get(), moveBy(end_.get()).get());
    }
    return {moved_.get(), *startSeconds_ + shift};
}

} // namespace platform::evolution
