/*
 * Reads typed values out of a fetched row by column name and turns a mismatch into a DecodingError
 * that names the column. Each read starts at operator[], which finds the name's position in the
 * shared name list and uses it as the index into the row's own values. For text, integers and
 * dates the optional read does the type check, and the required read adds only the failure on
 * NULL.
 */
#include "Core/Store/Row.h"

#include <algorithm>

#include "Core/Model/DecodingError.h"

namespace tamsel {

namespace {

// Being noreturn, this can end a function that must return a value.
[[noreturn]] void fail(std::string_view problem, std::string_view column) {
    throw Row::columnError(problem, column);
}

} // namespace

// SteppedRow builds its errors here too, so both kinds of row report alike: "NULL" and "title"
// give: NULL in column "title".
DecodingError Row::columnError(std::string_view problem, std::string_view column) {
    return DecodingError(std::string(problem) + " in column \"" + std::string(column) + "\"");
}

Row::Row(std::shared_ptr<const std::vector<std::string>> columnNames, std::vector<DatabaseValue> values)
    : columnNames_(std::move(columnNames)), values_(std::move(values)) {}

bool Row::hasColumn(std::string_view column) const {
    return std::ranges::find(*columnNames_, column) != columnNames_->end();
}

// A linear search in which the first of two equal names wins. The reference points into this row
// and must not outlive it.
const DatabaseValue& Row::operator[](std::string_view column) const {
    auto found = std::ranges::find(*columnNames_, column);
    if (found == columnNames_->end()) {
        fail("no such column", column);
    }
    return values_.at(static_cast<std::size_t>(found - columnNames_->begin()));
}

std::string Row::text(std::string_view column) const {
    if (auto value = optionalText(column)) {
        return std::move(*value);
    }
    fail("NULL", column);
}

// Doesn't build on optionalText, whose result is a copy: a view of that would dangle on return.
std::string_view Row::textView(std::string_view column) const {
    const DatabaseValue& value = (*this)[column];
    if (value.isNull()) {
        fail("NULL", column);
    }
    if (const std::string* text = value.text()) {
        return *text;
    }
    fail("expected text", column);
}

std::optional<std::string> Row::optionalText(std::string_view column) const {
    const DatabaseValue& value = (*this)[column];
    if (value.isNull()) {
        return std::nullopt;
    }
    if (const std::string* text = value.text()) {
        return *text;
    }
    fail("expected text", column);
}

std::int64_t Row::integer(std::string_view column) const {
    if (auto value = optionalInteger(column)) {
        return *value;
    }
    fail("NULL", column);
}

std::optional<std::int64_t> Row::optionalInteger(std::string_view column) const {
    const DatabaseValue& value = (*this)[column];
    if (value.isNull()) {
        return std::nullopt;
    }
    if (const std::int64_t* integer = value.integer()) {
        return *integer;
    }
    fail("expected an integer", column);
}

bool Row::boolean(std::string_view column) const {
    return integer(column) != 0;
}

// NULL has no message of its own here: any value that yields no blob is reported as "expected a
// UUID blob".
platform::UUID Row::uuid(std::string_view column) const {
    const DatabaseBlob* blob = (*this)[column].blob();
    if (!blob) {
        fail("expected a UUID blob", column);
    }
    auto uuid = platform::UUID::fromBytes(*blob);
    if (!uuid) {
        fail("expected 16 bytes", column);
    }
    return *uuid;
}

platform::Date Row::date(std::string_view column) const {
    if (auto value = optionalDate(column)) {
        return *value;
    }
    fail("NULL", column);
}

// Two failures are told apart: a value that isn't text fails inside optionalText, while text that
// doesn't parse fails here as "expected a time".
std::optional<platform::Date> Row::optionalDate(std::string_view column) const {
    auto text = optionalText(column);
    if (!text) {
        return std::nullopt;
    }
    auto date = platform::Date::fromStoreText(*text);
    if (!date) {
        fail("expected a time", column);
    }
    return date;
}

} // namespace tamsel
