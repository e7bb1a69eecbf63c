#pragma once

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

using DatabaseBlob = std::vector<std::uint8_t>;

// One SQLite value: NULL, integer, real, text or blob. Built from the record types with
// the store's encodings: a UUID as its 16 bytes, a point in time as the store's text
// form, a Bool as 0 or 1, an absent optional as NULL.
class DatabaseValue {
public:
    using Storage = std::variant<std::monostate, std::int64_t, double, std::string, DatabaseBlob>;

    DatabaseValue() = default;
    DatabaseValue(std::nullopt_t) {}
    template <std::integral Integer> DatabaseValue(Integer value) : storage_(integerStorage(value)) {}
    DatabaseValue(double value) : storage_(value) {}
    DatabaseValue(std::string value) : storage_(std::move(value)) {}
    DatabaseValue(std::string_view value) : storage_(std::string(value)) {}
    DatabaseValue(const char* value) {
        if (value) {
            storage_ = std::string(value);
        }
    }
    DatabaseValue(DatabaseBlob value) : storage_(std::move(value)) {}
    DatabaseValue(const platform::UUID& uuid)
        : storage_(DatabaseBlob(uuid.bytes().begin(), uuid.bytes().end())) {}
    DatabaseValue(const platform::Date& date) : storage_(date.storeText()) {}
    template <typename T> DatabaseValue(const std::optional<T>& value) {
        if (value) {
            *this = DatabaseValue(*value);
        }
    }

    bool isNull() const { return std::holds_alternative<std::monostate>(storage_); }
    const std::int64_t* integer() const { return std::get_if<std::int64_t>(&storage_); }
    const double* real() const { return std::get_if<double>(&storage_); }
    const std::string* text() const { return std::get_if<std::string>(&storage_); }
    const DatabaseBlob* blob() const { return std::get_if<DatabaseBlob>(&storage_); }
    const Storage& storage() const { return storage_; }

    friend bool operator==(const DatabaseValue&, const DatabaseValue&) = default;

private:
    template <std::integral Integer> static std::int64_t integerStorage(Integer value) {
        if constexpr (std::is_unsigned_v<Integer> && sizeof(Integer) >= sizeof(std::int64_t)) {
            return checkedInteger(static_cast<std::uint64_t>(value));
        } else {
            return static_cast<std::int64_t>(value);
        }
    }
    // SQLite integers are signed 64-bit; a larger unsigned value is refused, not wrapped.
    static std::int64_t checkedInteger(std::uint64_t value);

    Storage storage_;
};

// Positional arguments of one statement, in the order of its "?" placeholders.
using StatementArguments = std::vector<DatabaseValue>;

} // namespace tamsel
