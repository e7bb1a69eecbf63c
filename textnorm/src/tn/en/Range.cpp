/*
 * Splits a text at a joining sign and has the parsers for money, time, measures, dates and
 * cardinals read each side. parse tries the mid- prefix, then plus, then x, then the hyphen, and
 * the first form that settles the matter wins. A hyphen has several possible meanings, which
 * parse_hyphen tests in a fixed order.
 */
#include "textnorm/src/tn/en/Range.h"

#include <array>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/Cardinal.h"
#include "textnorm/src/tn/en/Date.h"
#include "textnorm/src/tn/en/Measure.h"
#include "textnorm/src/tn/en/Money.h"
#include "textnorm/src/tn/en/Time.h"

namespace textnorm::tn::en::range {

namespace {

struct Sides {
    std::string_view left;
    std::string_view right;
};

// The trimmed parts around the first `separator`, both non-empty.
std::optional<Sides> split_at(std::string_view text, char separator) {
    // Only the first separator splits, so "1-2-3" gives "1" and "2-3". A leading sign as in "-5"
    // leaves the left side empty and yields nothing.
    const std::size_t at = text.find(separator);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    const Sides sides{trim(text.substr(0, at)), trim(text.substr(at + 1))};
    if (sides.left.empty() || sides.right.empty()) {
        return std::nullopt;
    }
    return sides;
}

// One unreadable side makes the whole result empty, so half a range is never returned.
std::optional<std::string> joined(const std::optional<std::string>& left, std::string_view joiner,
                                  const std::optional<std::string>& right) {
    if (!left || !right) {
        return std::nullopt;
    }
    return *left + std::string(joiner) + *right;
}

bool starts_with_currency(std::string_view text) {
    static constexpr std::array<std::string_view, 5> symbols{"$", "\u00A3", "\u00A5", "\u20A9", "\u20AC"};
    for (std::string_view symbol : symbols) {
        if (text.starts_with(symbol)) {
            return true;
        }
    }
    return false;
}

// 1980s or '80s.
bool is_decade(std::string_view text) {
    if (text.starts_with('\'')) {
        text.remove_prefix(1);
    }
    return text.ends_with('s') && all_digits(text.substr(0, text.size() - 1));
}

// The order decides the meaning. Two currency sides, a measure on the right, or two decades settle
// the reading even if a side then fails; a failed time pair goes on to the next test.
std::optional<std::string> parse_hyphen(const Sides& sides) {
    const auto [left, right] = sides;
    if (starts_with_currency(left) && starts_with_currency(right)) {
        return joined(money::parse(left), " to ", money::parse(right));
    }
    if (auto both = joined(time::parse(left), " to ", time::parse(right))) {
        return both;
    }
    if (const auto measure = measure::parse(right)) {
        return joined(cardinal::parse(left), " to ", measure);
    }
    if (is_decade(left) && is_decade(right)) {
        return joined(date::parse(left), " to ", date::parse(right));
    }
    // The digit and length checks come before parse_u32 is dereferenced. In "1990-95" the left
    // side is read as a year and 95 as a cardinal; with four digits on both sides, both are years.
    if (left.size() == 4 && all_digits(left) && all_digits(right)) {
        const std::string from = date::verbalize_year(*parse_u32(left));
        if (right.size() == 4) {
            return from + " to " + date::verbalize_year(*parse_u32(right));
        }
        return joined(from, " to ", cardinal::parse(right));
    }
    return joined(cardinal::parse(left), " - ", cardinal::parse(right));
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.size() > 3 && text.starts_with("mid-")) {
        // A failed date ends the reading here, so the hyphen after "mid" is not taken for a range.
        const auto date = date::parse(text.substr(4));
        if (!date) {
            return std::nullopt;
        }
        return "mid " + *date;
    }
    if (text.find('+') != std::string_view::npos) {
        // Once both sides of the plus exist, their result is final, even when empty.
        if (const auto sides = split_at(text, '+')) {
            return joined(cardinal::parse(sides->left), " plus ", cardinal::parse(sides->right));
        }
    }
    if (const auto sides = split_at(text, 'x')) {
        // Unlike plus, a failed product goes on to the hyphen, since an x may just be a letter
        // inside one side.
        if (auto product = joined(cardinal::parse(sides->left), " x ", cardinal::parse(sides->right))) {
            return product;
        }
    }
    const auto sides = split_at(text, '-');
    if (!sides) {
        return std::nullopt;
    }
    return parse_hyphen(*sides);
}

} // namespace textnorm::tn::en::range
