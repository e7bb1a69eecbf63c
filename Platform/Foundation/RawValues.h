#pragma once

#include <optional>
#include <string_view>
#include <tuple>

namespace platform::raw_values {

// Lookups in an enumeration's one table of raw values: entries with `value` and `rawValue`
// members, or (case, raw value) pairs. Raw values compare exactly, case-sensitively.

template <typename Entry> constexpr const auto& caseOf(const Entry& entry) {
    if constexpr (requires { entry.rawValue; }) {
        return entry.value;
    } else {
        return std::get<0>(entry);
    }
}

template <typename Entry> constexpr std::string_view rawValueOf(const Entry& entry) {
    if constexpr (requires { entry.rawValue; }) {
        return entry.rawValue;
    } else {
        return std::get<1>(entry);
    }
}

template <typename Value, typename Table>
constexpr std::optional<Value> lookUp(const Table& table, std::string_view rawValue) {
    for (const auto& entry : table) {
        if (rawValueOf(entry) == rawValue) {
            return Value(caseOf(entry));
        }
    }
    return std::nullopt;
}

template <typename Table, typename Case> constexpr std::string_view nameOf(const Table& table, Case value) {
    for (const auto& entry : table) {
        if (caseOf(entry) == value) {
            return rawValueOf(entry);
        }
    }
    return {};
}

} // namespace platform::raw_values
