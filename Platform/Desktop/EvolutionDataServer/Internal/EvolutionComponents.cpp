/*
 * Turns libical data and Evolution Data Server strings into the platform's calendar values:
 * colours, addresses, dates and event occurrences. Building an occurrence is the main path: it
 * takes start and end from the given instance and the remaining details from the component, then
 * turns each attendee property into a participant. Attendees are matched with the user's
 * addresses, which must already lack "mailto:", the form the address-list parser here produces.
 * Missing values mostly become empty optionals rather than errors. No state is kept between calls.
 */
#include "Platform/Desktop/EvolutionDataServer/Internal/EvolutionComponents.h"

#include <algorithm>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/HexDigits.h"
#include "Platform/Text/Trimming.h"

namespace platform::evolution {
namespace {

using glib::GObjectPointer;
using Participant = EventParticipant;

// Keeps a missing text (null) apart from an empty one, which stays a present, empty string.
std::optional<std::string> optionalText(const char* text) {
    return text ? std::optional<std::string>(text) : std::nullopt;
}

// Reads the first property of the kind and ignores further ones; `value` is the getter that fits
// that kind.
std::optional<std::string> propertyText(ICalComponent* component, ICalPropertyKind kind,
                                        const char* (*value)(ICalProperty*)) {
    GObjectPointer<ICalProperty> property(i_cal_component_get_first_property(component, kind));
    // The text is copied into a string before `property` goes out of scope, so the result does not
    // depend on the property's lifetime.
    return property ? optionalText(value(property.get())) : std::nullopt;
}

// "MAILTO:ann@example.com" gives "mailto:ann@example.com": a URL scheme is case-insensitive, and the
// address is compared and shown in the lower-case form.
std::string withLowercaseScheme(std::string address) {
    const std::size_t colon = address.find(':');
    if (colon == std::string::npos || colon == 0) {
        return address;
    }
    for (std::size_t index = 0; index < colon; ++index) {
        const char c = address[index];
        // A character that no scheme may contain means the colon belongs to something else:
        // "a@b:25" stops at '@' and stays unchanged.
        if (!isASCIIAlphanumeric(c) && c != '+' && c != '-' && c != '.') {
            return address;
        }
    }
    return lowercasedASCII(address.substr(0, colon)) + address.substr(colon);
}

// Matches lower case only, so the scheme must have been lowered first. The result is a view into
// the argument's characters and must not outlive them.
std::string_view withoutMailto(std::string_view address) {
    constexpr std::string_view mailto = "mailto:";
    return address.substr(address.starts_with(mailto) ? mailto.size() : 0);
}

Participant::Type participantType(ICalProperty* attendee) {
    GObjectPointer<ICalParameter> parameter(
        i_cal_property_get_first_parameter(attendee, I_CAL_CUTYPE_PARAMETER));
    // Without the parameter, an attendee is a person.
    switch (parameter ? i_cal_parameter_get_cutype(parameter.get()) : I_CAL_CUTYPE_INDIVIDUAL) {
    case I_CAL_CUTYPE_INDIVIDUAL:
        return Participant::Type::person;
    case I_CAL_CUTYPE_GROUP:
        return Participant::Type::group;
    case I_CAL_CUTYPE_ROOM:
        return Participant::Type::room;
    case I_CAL_CUTYPE_RESOURCE:
        return Participant::Type::resource;
    default:
        return Participant::Type::unknown;
    }
}

Participant::Status participantStatus(ICalProperty* attendee) {
    GObjectPointer<ICalParameter> parameter(
        i_cal_property_get_first_parameter(attendee, I_CAL_PARTSTAT_PARAMETER));
    // Without the parameter, the invitation has not been answered yet.
    switch (parameter ? i_cal_parameter_get_partstat(parameter.get()) : I_CAL_PARTSTAT_NEEDSACTION) {
    case I_CAL_PARTSTAT_NEEDSACTION:
        return Participant::Status::pending;
    case I_CAL_PARTSTAT_ACCEPTED:
        return Participant::Status::accepted;
    case I_CAL_PARTSTAT_DECLINED:
        return Participant::Status::declined;
    case I_CAL_PARTSTAT_TENTATIVE:
        return Participant::Status::tentative;
    case I_CAL_PARTSTAT_DELEGATED:
        return Participant::Status::delegated;
    case I_CAL_PARTSTAT_COMPLETED:
        return Participant::Status::completed;
    case I_CAL_PARTSTAT_INPROCESS:
        return Participant::Status::inProcess;
    default:
        return Participant::Status::unknown;
    }
}

Participant participant(ICalProperty* attendee, const std::vector<std::string>& userAddresses) {
    Participant made;
    GObjectPointer<ICalParameter> name(i_cal_property_get_first_parameter(attendee, I_CAL_CN_PARAMETER));
    if (name) {
        made.name = optionalText(i_cal_parameter_get_cn(name.get()));
    }
    // Without a value, `url` stays unset and `isCurrentUser` keeps its default.
    if (const char* value = i_cal_property_get_attendee(attendee)) {
        made.url = withLowercaseScheme(value);
        // This view points into `made.url`, which must not change while the comparison below uses
        // it.
        const std::string_view address = withoutMailto(*made.url);
        made.isCurrentUser = std::ranges::any_of(userAddresses, [address](const std::string& own) {
            // Only the scheme was lowered, so the address itself may still differ in case.
            return equalsIgnoringASCIICase(own, address);
        });
    }
    made.type = participantType(attendee);
    made.status = participantStatus(attendee);
    return made;
}

} // namespace

std::optional<CalendarColor> calendarColor(const char* text) {
    const std::string_view color = text ? std::string_view(text) : std::string_view();
    // With the length fixed at seven, the indexes read below, 1 to 6, are always in range.
    if (color.size() != 7 || color[0] != '#') {
        return std::nullopt;
    }
    double components[3];
    for (std::size_t index = 0; index < 3; ++index) {
        const int high = hex::digitValue(color[1 + 2 * index]);
        const int low = hex::digitValue(color[2 + 2 * index]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        // Scales 0–255 to 0–1: "#ff8000" gives 1.0, about 0.502 and 0.0.
        components[index] = (high * 16 + low) / 255.0;
    }
    return CalendarColor{components[0], components[1], components[2]};
}

std::vector<std::string> ownAddresses(const char* property) {
    std::vector<std::string> addresses;
    std::string_view rest = property ? std::string_view(property) : std::string_view();
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string_view address = trimmingWhitespace(rest.substr(0, comma));
        if (!address.empty()) {
            addresses.emplace_back(withoutMailto(withLowercaseScheme(std::string(address))));
        }
        // The last entry needs its own case: `npos + 1` wraps to 0, which would keep the whole
        // rest and loop forever.
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    }
    return addresses;
}

std::optional<Date> moment(ICalTime* time, ICalTimezone* localZone) {
    if (!time || i_cal_time_is_null_time(time)) {
        return std::nullopt;
    }
    ICalTimezone* zone =
        i_cal_time_is_utc(time) ? i_cal_timezone_get_utc_timezone() : i_cal_time_get_timezone(time);
    // A date overrides whatever zone was found, so a whole day begins at local midnight.
    if (!zone || i_cal_time_is_date(time)) {
        zone = localZone;
    }
    // Outside the years a Date holds (a file may say 2300) there is no such moment.
    return Date::checkedFromSecondsSince1970(static_cast<double>(i_cal_time_as_timet_with_zone(time, zone)));
}

EventOccurrence occurrence(ICalComponent* component, ICalTime* instanceStart, ICalTime* instanceEnd,
                           ICalTimezone* localZone, const std::vector<std::string>& userAddresses,
                           std::string calendarIdentifier) {
    EventOccurrence made;
    // A std::string cannot be made from null, so a missing UID becomes an empty string.
    made.itemIdentifier = i_cal_component_get_uid(component) ? i_cal_component_get_uid(component) : "";
    made.startDate = moment(instanceStart, localZone);
    made.endDate = moment(instanceEnd, localZone);
    made.isAllDay = instanceStart && i_cal_time_is_date(instanceStart);
    GObjectPointer<ICalTime> recurrence(i_cal_component_get_recurrenceid(component));
    // An event without a recurrence ID gets no occurrence date, as `moment` gives none for a null
    // time.
    made.occurrenceDate = moment(recurrence.get(), localZone);
    made.title = optionalText(i_cal_component_get_summary(component));
    made.url = propertyText(component, I_CAL_URL_PROPERTY, &i_cal_property_get_url);
    made.location = optionalText(i_cal_component_get_location(component));
    made.notes = optionalText(i_cal_component_get_description(component));
    for (GObjectPointer<ICalProperty> attendee(
             i_cal_component_get_first_property(component, I_CAL_ATTENDEE_PROPERTY));
         attendee; attendee.reset(i_cal_component_get_next_property(component, I_CAL_ATTENDEE_PROPERTY))) {
        made.attendees.push_back(participant(attendee.get(), userAddresses));
    }
    made.calendarIdentifier = std::move(calendarIdentifier);
    return made;
}

} // namespace platform::evolution
