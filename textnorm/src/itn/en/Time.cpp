/*
 * Reads a spoken clock time by taking it apart from the end. parse first cuts off a time zone,
 * then an a.m. or p.m. ending, and hands the rest to read_forms, which tries the phrase forms
 * before plain hour and minutes. Whether a marker or zone was found travels along as markedOrZoned
 * and admits readings that would be too doubtful without it. Typed and lower-case text are cut
 * together, so matching ignores case while the output can follow the typing.
 */
#include "textnorm/src/itn/en/Time.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::time {

namespace {

// Spelled before plain within each zone.
constexpr std::array<std::string_view, 10> ZONES{"g m t", "gmt",   "e s t", "est",   "p s t",
                                                 "pst",   "c s t", "cst",   "m s t", "mst"};

struct Meridiem {
    // Begins with a space, so the ending must be a word of its own with something before it:
    // «spam» does not end in « am».
    std::string_view ending;
    std::string_view marker;
    // Day-part phrases always give the lower-case marker; spoken letters follow the typing.
    std::string_view capitalMarker;
};

constexpr std::array<Meridiem, 7> MERIDIEMS{{
    {" a m", "a.m.", "A.M."},
    {" am", "a.m.", "A.M."},
    {" p m", "p.m.", "P.M."},
    {" pm", "p.m.", "P.M."},
    {" in the morning", "a.m.", ""},
    {" in the afternoon", "p.m.", ""},
    {" in the evening", "p.m.", ""},
}};

constexpr std::array<std::string_view, 4> MINUTE_ENDINGS{" min", " mins", " minute", " minutes"};

using cardinal::words_to_int64;

struct Clock {
    std::int64_t hour;
    std::int64_t minute;
};

// The typed text and its lower-case copy, cut down together from the end.
struct Spoken {
    std::string_view typed;
    std::string_view text;

    // Positions are measured in the lower-case text, so this has to be called before cut_end
    // removes the same stretch.
    std::string_view typed_end(std::size_t length) const {
        return typed_slice(typed, text, text.size() - length, length);
    }

    // typed_slice checks every stretch it copies, so a typed text that no longer lines
    // up with the lower-case one (lower-casing changed a length) is harmless.
    void cut_end(std::size_t length) {
        // Both views start at the same character and the front is already trimmed, so cutting
        // typed to the new length of text keeps their positions in line.
        text = platform::trimmingWhitespace(text.substr(0, text.size() - length));
        typed = typed.substr(0, std::min(typed.size(), text.size()));
    }
};

// Spaces are ignored, so « P M» counts as capitals, while « P m» does not.
bool all_letters_capital(std::string_view typed) {
    for (char c : typed) {
        if (is_letter(c) && !is_upper(c)) {
            return false;
        }
    }
    return true;
}

// «ten to one» is 12:50: the hour before one is twelve.
std::int64_t hour_before(std::int64_t hour) {
    // Zero gives -1, which the callers refuse as an hour.
    return hour == 1 ? 12 : hour - 1;
}

// An empty Reading from minutes_to lets read_forms go on to the next form. The other forms return
// straight from read_forms and leave decided false even when they give a clock.
struct Reading {
    std::optional<Clock> clock;
    // Words before the time that stay in the result («meet at» of «meet at ten to five p m»).
    std::string lead;
    // True when a form applied: its result, or its refusal, is final.
    bool decided = false;
};

// «twenty minutes to six», «meet at ten to five p m».
Reading minutes_to(std::string_view hourText, std::string_view typedInput, bool markedOrZoned) {
    const std::vector<std::string_view> parts = split_at(hourText, " to ");
    // More than one « to » is not read as a time here.
    if (parts.size() != 2) {
        return {};
    }
    const auto hour = words_to_int64(parts[1]);
    if (!hour) {
        return {};
    }
    std::string_view left = parts[0];
    for (std::string_view ending : MINUTE_ENDINGS) {
        left = strip_suffix_repeats(left, ending);
    }
    if (const auto minutes = words_to_int64(left)) {
        // «twenty minutes to six» gives hour 5 and minute 60 - 20 = 40. More than 60 minutes, or
        // hour zero, turns a value negative, and that refusal is final.
        const Clock clock{hour_before(*hour), 60 - *minutes};
        if (clock.hour < 0 || clock.minute < 0) {
            return {std::nullopt, {}, true};
        }
        return {clock, {}, true};
    }
    // Leading words are accepted only beside a marker or zone; without one, the words around «to»
    // need not be a time.
    if (!markedOrZoned) {
        return {};
    }
    const std::vector<std::string_view> words = splitAtWhitespace(left);
    if (words.size() < 2) {
        return {};
    }
    // Only the last word before «to» is the minutes. «meet at ten to five p m» gives 60 - 10 = 50
    // past 4, with «meet at» as the lead.
    const auto minutes = in_range(words_to_int64(words.back()), 1, 59);
    if (!minutes || !in_range(hour, 1, 24)) {
        return {};
    }
    const std::vector<std::string_view> typedWords = splitAtWhitespace(typedInput);
    const std::size_t leadWords = words.size() - 1;
    // The lead stands at the front, so the same word count picks it out of the full typed text
    // with its capitals. The lower-case words serve only if the typed text has too few.
    const std::string lead = typedWords.size() >= leadWords ? join_words(typedWords, 0, leadWords)
                                                            : join_words(words, 0, leadWords);
    return {Clock{hour_before(*hour), 60 - *minutes}, lead, true};
}

bool is_hour_word(std::string_view word) {
    return in_range(ones_value(word), 1, 12).has_value();
}

bool is_minute_tens_word(std::string_view word) {
    // Stops at 50, so «sixty» cannot begin the minutes.
    return in_range(tens_value(word), 20, 50).has_value();
}

bool is_minute_unit_word(std::string_view word) {
    // Leaves out zero and the teens, so «five twenty ten» is not read as a time.
    return in_range(ones_value(word), 1, 9).has_value();
}

// «five thirty», «five oh five», «five twenty five», «five p m».
std::optional<Clock> hour_and_minutes(std::string_view hourText, bool markedOrZoned) {
    const std::vector<std::string_view> words = splitAtWhitespace(hourText);
    if (words.empty()) {
        return std::nullopt;
    }
    if (words.size() == 1) {
        const auto hour = in_range(words_to_int64(words[0]), 1, 24);
        // A single number is a time only with a marker or zone: «five p m» is 5:00, a bare «five»
        // is not.
        if (!markedOrZoned || !hour) {
            return std::nullopt;
        }
        return Clock{*hour, 0};
    }
    // Only one to twelve can open a form of several words, so «thirteen thirty» is refused.
    if (!is_hour_word(words[0])) {
        return std::nullopt;
    }
    const std::int64_t hour = *ones_value(words[0]);
    std::optional<std::int64_t> minute;
    if (words.size() == 2) {
        minute = in_range(words_to_int64(words[1]), 0, 59);
    } else if (words.size() == 3) {
        if (words[1] == "o" || words[1] == "oh") {
            // After «oh» only a single digit fits: «five oh five» is 5:05.
            minute = in_range(words_to_int64(words[2]), 0, 9);
        } else if (is_minute_tens_word(words[1]) && is_minute_unit_word(words[2])) {
            minute = in_range(words_to_int64(join_words(words, 1, 3)), 0, 59);
        }
    }
    if (!minute) {
        return std::nullopt;
    }
    // «ten thirty» alone is more likely a number than a time.
    if (hour >= 10 && *minute >= 10 && !markedOrZoned) {
        // Both numbers must have two digits for this refusal, so «nine thirty» and «ten oh five»
        // are still times without a marker.
        return std::nullopt;
    }
    return Clock{hour, *minute};
}

// The order matters: fixed phrases come first, and hour_and_minutes gets what they leave. A phrase
// whose hour cannot be read falls through to the later forms.
Reading read_forms(std::string_view hourText, std::string_view typedInput, bool markedOrZoned) {
    if (hourText.starts_with("quarter past ")) {
        if (const auto hour = words_to_int64(strip_prefix_repeats(hourText, "quarter past "))) {
            return {Clock{*hour, 15}};
        }
    } else if (hourText.starts_with("half past ")) {
        if (const auto hour = words_to_int64(strip_prefix_repeats(hourText, "half past "))) {
            return {Clock{*hour, 30}};
        }
    }
    if (hourText.ends_with(" o'clock") || hourText.ends_with(" oclock")) {
        // Both spellings are taken off, whichever one matched. The phrase itself marks a time, so
        // markedOrZoned is not asked for.
        const std::string_view rest =
            strip_suffix_repeats(strip_suffix_repeats(hourText, " o'clock"), " oclock");
        if (const auto hour = words_to_int64(rest)) {
            return {Clock{*hour, 0}};
        }
    }
    bool tryMinutesTo = true;
    if (hourText.starts_with("quarter to ")) {
        if (const auto hour = words_to_int64(hourText.substr(11))) {
            // «quarter to one» gives 12:45, and «quarter to zero» is refused.
            const std::int64_t before = hour_before(*hour);
            if (before < 0) {
                return {std::nullopt, {}, true};
            }
            return {Clock{before, 45}};
        }
        tryMinutesTo = false;
    }
    if (tryMinutesTo && hourText.find(" to ") != std::string_view::npos) {
        Reading reading = minutes_to(hourText, typedInput, markedOrZoned);
        // A final refusal also returns here, so hour_and_minutes does not get a second try at it.
        if (reading.decided) {
            return reading;
        }
    }
    return {hour_and_minutes(hourText, markedOrZoned)};
}

} // namespace

std::string format_time(std::int64_t hour, std::int64_t minute, std::string_view marker,
                        std::string_view zone) {
    // An empty marker or zone adds nothing, not even its space.
    std::string written = two_digits(hour) + ":" + two_digits(minute);
    if (!marker.empty()) {
        written += " " + std::string(marker);
    }
    if (!zone.empty()) {
        written += " " + std::string(zone);
    }
    return written;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view typedInput = platform::trimmingWhitespace(span);
    // Spoken holds views into this string, so it must live until the reading is done.
    const std::string lowered = lower(typedInput);
    Spoken spoken{typedInput, lowered};

    // The zone is found by the end of the text alone, so «…best» loses «est».
    std::string zone;
    for (std::string_view form : ZONES) {
        if (spoken.text.ends_with(form)) {
            // Dropping the spaces while keeping the typed case turns «E S T» into EST and «e s t»
            // into est.
            for (char c : spoken.typed_end(form.size())) {
                if (c != ' ') {
                    zone.push_back(c);
                }
            }
            spoken.cut_end(form.size());
            break;
        }
    }

    std::string_view marker;
    for (const Meridiem& meridiem : MERIDIEMS) {
        // Works only after the zone is cut: in «five p m e s t» the « p m» reaches the end of the
        // text once «e s t» is gone.
        if (spoken.text.ends_with(meridiem.ending)) {
            const bool capitals = !meridiem.capitalMarker.empty() &&
                                  all_letters_capital(spoken.typed_end(meridiem.ending.size()));
            marker = capitals ? meridiem.capitalMarker : meridiem.marker;
            spoken.cut_end(meridiem.ending.size());
            break;
        }
    }

    // typedInput goes in uncut, since only its leading words are used.
    const Reading reading = read_forms(spoken.text, typedInput, !marker.empty() || !zone.empty());
    if (!reading.clock) {
        return std::nullopt;
    }
    const std::string time = format_time(reading.clock->hour, reading.clock->minute, marker, zone);
    return reading.lead.empty() ? time : reading.lead + " " + time;
}

} // namespace textnorm::itn::en::time
