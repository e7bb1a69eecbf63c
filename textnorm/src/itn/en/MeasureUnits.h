#pragma once

// The spoken units of measures and their written symbols.

#include <optional>
#include <span>
#include <string_view>

namespace textnorm::itn::en::measure {

struct UnitMapping {
    // With one leading space, so that a key only ends a text after another word.
    std::string_view spoken;
    std::string_view symbol;
};

// In matching order: longer keys stand before the shorter keys they end with.
std::span<const UnitMapping> get_unit_mappings();

// The symbol of a lower-case unit text: a key of the table (a trailing plural "s" may
// be missing, «kilometer»), or else one of the bare unit words («second», «litre»).
std::optional<std::string_view> get_unit_symbol(std::string_view unit);

} // namespace textnorm::itn::en::measure
