/*
 * Parses the fixed HTTP date form in one pass from left to right. A Reader eats the text field by
 * field and remembers a mismatch, so parseHTTPDate can do its reads in a row and check once before
 * it uses the numbers. Zone, clock ranges and calendar day are then checked before the parts are
 * added up to a Date.
 */
#include "Platform/Net/HTTPDate.h"

#include <array>
#include <chrono>

#include "Platform/Foundation/Ascii.h"

namespace platform {

namespace {

constexpr std::array<std::string_view, 7> dayNames{"mon", "tue", "wed", "thu", "fri", "sat", "sun"};
constexpr std::array<std::string_view, 12> monthNames{"jan", "feb", "mar", "apr", "may", "jun",
                                                      "jul", "aug", "sep", "oct", "nov", "dec"};

// Reads the text field by field; any mismatch leaves it failed.
class Reader {
public:
    explicit Reader(std::string_view text) : text_(text) {}

    bool failed() const { return failed_; }
    void literal(std::string_view expected) {
        if (!text_.starts_with(expected)) {
            failed_ = true;
        } else {
            text_.remove_prefix(expected.size());
        }
    }

    // 1 to `maxDigits` decimal digits (exactly `maxDigits` when `exact`).
    int number(std::size_t maxDigits, bool exact) {
        std::size_t count = 0;
        int value = 0;
        // Stopping at maxDigits, at most 4 here, keeps the value from overflowing: "1994" grows as
        // 1, 19, 199, 1994. With `exact` set "199" fails as a year, while "6" passes as a day.
        while (count < maxDigits && count < text_.size() && isASCIIDigit(text_[count])) {
            value = value * 10 + (text_[count++] - '0');
        }
        if (count == 0 || (exact && count != maxDigits)) {
            failed_ = true;
        }
        text_.remove_prefix(count);
        return value;
    }

    // The index of a three-letter name in `names`, case-insensitive.
    template <std::size_t N> int name(const std::array<std::string_view, N>& names) {
        if (text_.size() >= 3) {
            const std::array<char, 3> word{lowercasedASCII(text_[0]), lowercasedASCII(text_[1]),
                                           lowercasedASCII(text_[2])};
            for (std::size_t index = 0; index < N; ++index) {
                if (std::string_view(word.data(), 3) == names[index]) {
                    text_.remove_prefix(3);
                    return static_cast<int>(index);
                }
            }
        }
        // The 0 returned is only a filler and also the index of "mon" and "jan", so callers must
        // ask failed() before using it.
        failed_ = true;
        return 0;
    }

    std::string_view rest() const { return text_; }

private:
    std::string_view text_;
    bool failed_ = false;
};

} // namespace

std::optional<Date> parseHTTPDate(std::string_view text) {
    Reader reader(text);
    // The index is dropped: a day name has to be there, but it is not compared with the date.
    reader.name(dayNames);
    reader.literal(", ");
    const int day = reader.number(2, false);
    reader.literal(" ");
    const int month = reader.name(monthNames) + 1;
    reader.literal(" ");
    const int year = reader.number(4, true);
    reader.literal(" ");
    const int hour = reader.number(2, true);
    reader.literal(":");
    const int minute = reader.number(2, true);
    reader.literal(":");
    const int second = reader.number(2, true);
    reader.literal(" ");
    if (reader.failed()) {
        return std::nullopt;
    }
    // The zone must be all that is left, in capitals: "gmt" or "GMT " gives no date.
    const std::string_view zone = reader.rest();
    if (zone != "GMT" && zone != "UTC" && zone != "UT") {
        return std::nullopt;
    }
    // Second 60 admits a leap second; the sum below carries it over, so 23:59:60 becomes 00:00:00
    // of the next day.
    if (hour > 23 || minute > 59 || second > 60) {
        return std::nullopt;
    }

    const std::chrono::year_month_day date{std::chrono::year(year),
                                           std::chrono::month(static_cast<unsigned>(month)),
                                           std::chrono::day(static_cast<unsigned>(day))};
    // Catches days the month does not have, such as 0, 31 Apr, or 29 Feb outside a leap year.
    if (!date.ok()) {
        return std::nullopt;
    }
    return Date::fromSystemTime(std::chrono::sys_days(date) + std::chrono::hours(hour) +
                                std::chrono::minutes(minute) + std::chrono::seconds(second));
}

} // namespace platform
