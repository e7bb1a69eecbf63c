/*
 * Reads a clock time by peeling it from the right: zone first, then meridiem, then the numbers
 * that remain. parse keeps one shrinking view of the lower-cased text, which take_suffix shortens
 * on a match. The numbers go through parse_clock when there is a colon, and are otherwise accepted
 * only with a meridiem. The spoken meridiem and zone are added back at the end, in that order.
 */
#include "textnorm/src/tn/en/Time.h"

#include <array>
#include <utility>
#include <vector>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::time {

namespace {

// Per zone the dotted form is tested before the plain one.
constexpr std::array<std::pair<std::string_view, std::string_view>, 12> zones{{
    {"e.s.t", "EST"},
    {"est", "EST"},
    {"p.s.t", "PST"},
    {"pst", "PST"},
    {"c.s.t", "CST"},
    {"cst", "CST"},
    {"m.s.t", "MST"},
    {"mst", "MST"},
    {"g.m.t", "GMT"},
    {"gmt", "GMT"},
    {"u.t.c", "UTC"},
    {"utc", "UTC"},
}};

constexpr std::array<std::pair<std::string_view, std::string_view>, 6> meridiems{{
    {"a.m.", "AM"},
    {"p.m.", "PM"},
    {"a.m", "AM"},
    {"p.m", "PM"},
    {"am", "AM"},
    {"pm", "PM"},
}};

// Shortens the caller's view on a match; an empty result means that nothing matched and the view
// is unchanged. No entry in either table is a suffix of another, so at most one can match.
template <std::size_t N>
std::string_view take_suffix(std::string_view& text,
                             const std::array<std::pair<std::string_view, std::string_view>, N>& table) {
    for (const auto& [written, spoken] : table) {
        if (text.ends_with(written)) {
            text.remove_suffix(written.size());
            return spoken;
        }
    }
    return {};
}

std::string unit(std::uint32_t n, std::string_view singular) {
    return number_to_words(n) + " " + std::string(singular) + (n == 1 ? "" : "s");
}

std::optional<std::string> parse_clock(std::string_view text, bool meridiem) {
    std::vector<std::uint32_t> fields;
    for (std::string_view field : split(text, ':')) {
        const auto value = parse_u32(field);
        if (!value) {
            return std::nullopt;
        }
        fields.push_back(*value);
    }
    if (fields.size() == 2) {
        if (fields[0] > 23 || fields[1] > 59) {
            return std::nullopt;
        }
        // With a meridiem the o'clock is left out: 3:00 gives three o'clock, but 3:00 pm gives
        // three PM.
        return spell_hour_minute(fields[0], fields[1], !meridiem);
    }
    if (fields.size() == 3) {
        if (fields[0] > 23 || fields[1] > 59 || fields[2] > 59) {
            return std::nullopt;
        }
        return unit(fields[0], "hour") + " " + unit(fields[1], "minute") + " and " +
               unit(fields[2], "second");
    }
    return std::nullopt;
}

} // namespace

// Ranges are not checked here, so callers must do it. Minutes 1 to 9 get an oh: 3 and 5 give three
// oh five.
std::string spell_hour_minute(std::uint32_t hour, std::uint32_t minute, bool oclock) {
    const std::string hourWords = number_to_words(hour);
    if (minute >= 10) {
        return hourWords + " " + number_to_words(minute);
    }
    if (minute >= 1) {
        return hourWords + " oh " + number_to_words(minute);
    }
    return oclock ? hourWords + " o'clock" : hourWords;
}

std::optional<std::uint32_t> parse_u32(std::string_view text) {
    // The tn:: prefix is needed, since the plain name would find this function and call it without
    // end. Trimming lets 3 : 30 through.
    return tn::parse_u32(trim(text));
}

std::optional<std::string> parse(std::string_view span) {
    // ASCII lower-casing suffices: the zones and meridiems are ASCII and only numbers
    // are read from the rest.
    const std::string lowered = ascii_lower(trim(span));
    // This view points into lowered, which must outlive it. The zone and meridiem views point at
    // table literals instead.
    std::string_view text = lowered;
    const std::string_view zone = take_suffix(text, zones);
    text = trim_end(text);
    const std::string_view meridiem = take_suffix(text, meridiems);
    text = trim(text);

    std::optional<std::string> time;
    if (text.find(':') != std::string_view::npos) {
        time = parse_clock(text, !meridiem.empty());
    } else if (!meridiem.empty()) {
        // A dot separates hour and minute here, so 3.30 pm gives three thirty PM. Without a
        // meridiem neither 3.30 nor 3 is taken as a time.
        const std::size_t point = text.find('.');
        if (point != std::string_view::npos) {
            const auto hour = parse_u32(text.substr(0, point));
            const auto minute = parse_u32(text.substr(point + 1));
            if (hour && minute && *hour <= 23 && *minute <= 59) {
                time = spell_hour_minute(*hour, *minute, false);
            }
        } else if (const auto hour = parse_u32(text); hour && *hour <= 23) {
            time = number_to_words(*hour);
        }
    }
    if (!time) {
        return std::nullopt;
    }
    if (!meridiem.empty()) {
        *time += " " + std::string(meridiem);
    }
    if (!zone.empty()) {
        *time += " " + std::string(zone);
    }
    return time;
}

} // namespace textnorm::tn::en::time
