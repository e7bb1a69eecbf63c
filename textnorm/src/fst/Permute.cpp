/*
 * Generates the text forms of a field list, one ordering at a time, until the visitor accepts one.
 * The two functions call each other: permute orders one level, and serializeFrom writes it out and
 * calls permute again for each nested block.
 */
#include "textnorm/src/fst/Permute.h"

#include <algorithm>
#include <numeric>
#include <vector>

namespace textnorm::fst::driver {

namespace {

// Appends the fields order[index...] to prefix, each alternative of a nested block in turn.
bool serializeFrom(const std::vector<const Field*>& order, std::size_t index, const std::string& prefix,
                   const SerializationVisitor& visit) {
    if (index == order.size()) {
        return visit(prefix);
    }
    const Field& field = *order[index];
    if (const auto* text = std::get_if<Val::Text>(&field.value.value)) {
        return serializeFrom(order, index + 1, prefix + field.name + ": \"" + text->value + "\" ", visit);
    }
    if (std::holds_alternative<Val::PreserveOrder>(field.value.value)) {
        return serializeFrom(order, index + 1, prefix + field.name + ": true ", visit);
    }
    const auto& block = std::get<Val::Fields>(field.value.value);
    // If the fields after this block are refused, the lambda returns false and the block's next
    // ordering is tried. A block "money" holding integer "5" becomes money { integer: "5"  }, with
    // a space on either side.
    return permute(block.fields, [&](const std::string& inner) {
        return serializeFrom(order, index + 1, prefix + " " + field.name + " { " + inner + " } ", visit);
    });
}

} // namespace

// Three plain fields give up to 6 serializations, and a nested block of two doubles that to 12. A
// preserve_order field fixes its own level only; blocks inside may still be reordered. An empty
// list is visited once, with an empty string.
bool permute(std::span<const Field> fields, const SerializationVisitor& visit) {
    const bool fixedOrder = std::any_of(fields.begin(), fields.end(),
                                        [](const Field& field) { return field.name == "preserve_order"; });
    // next_permutation over positions yields the orderings lexicographically, starting with
    // the given one.
    std::vector<std::size_t> positions(fields.size());
    std::iota(positions.begin(), positions.end(), 0);
    std::vector<const Field*> order(fields.size());
    do {
        std::transform(positions.begin(), positions.end(), order.begin(),
                       [&](std::size_t position) { return &fields[position]; });
        if (serializeFrom(order, 0, "", visit)) {
            return true;
        }
    } while (!fixedOrder && std::next_permutation(positions.begin(), positions.end()));
    return false;
}

} // namespace textnorm::fst::driver
