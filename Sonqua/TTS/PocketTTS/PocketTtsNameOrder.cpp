/*
 * Orders model feature names by a number that the caller's function extracts from each, and reads
 * the shape a feature declares.
 */
#include "Sonqua/TTS/PocketTTS/PocketTtsNameOrder.h"

#include <algorithm>
#include <tuple>
#include <utility>

namespace sonqua::pocket_tts_name_order {

void sortByIndex(std::vector<std::string>& names,
                 std::optional<std::int64_t> (*index)(std::string_view name)) {
    struct Keyed {
        // An absent index stands for +infinity: false before true.
        bool unindexed;
        // Holds 0 when there is no index; that value never competes with a real 0, because
        // unindexed is compared first.
        std::int64_t index;
        std::string name;
    };
    std::vector<Keyed> keyed;
    keyed.reserve(names.size());
    for (std::string& name : names) {
        // The index must be taken before the name is moved into its key.
        const std::optional<std::int64_t> value = index(name);
        keyed.push_back({!value.has_value(), value.value_or(0), std::move(name)});
    }
    // If the function reads trailing numbers, "b_10", "c" and "a_2" come out as "a_2", "b_10",
    // "c".
    std::sort(keyed.begin(), keyed.end(), [](const Keyed& left, const Keyed& right) {
        return std::tie(left.unindexed, left.index, left.name) <
               std::tie(right.unindexed, right.index, right.name);
    });
    for (std::size_t position = 0; position < names.size(); ++position) {
        names[position] = std::move(keyed[position].name);
    }
}

std::optional<std::vector<std::size_t>> declaredShape(const platform::FeatureDescription& feature) {
    if (!feature.multiArrayConstraint) {
        return std::nullopt;
    }
    return feature.multiArrayConstraint->shape;
}

} // namespace sonqua::pocket_tts_name_order
