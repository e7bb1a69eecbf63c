#pragma once

#include <optional>
#include <string_view>

namespace tamsel::raw_values {

// Lookups in an enumeration's one table of (case, raw value) pairs. Raw values compare
// exactly, case-sensitively.
template <typename Value, typename Table>
std::optional<Value> lookUp(const Table& table, std::string_view rawValue) {
    for (const auto& [value, name] : table) {
        if (name == rawValue) {
            return Value(value);
        }
    }
    return std::nullopt;
}

template <typename Table, typename Case> std::string_view nameOf(const Table& table, Case value) {
    for (const auto& [candidate, name] : table) {
        if (candidate == value) {
            return name;
        }
    }
    return {};
}

} // namespace tamsel::raw_values
