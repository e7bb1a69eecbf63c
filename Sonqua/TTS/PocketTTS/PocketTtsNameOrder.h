#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/ML/FeatureDescription.h"

namespace sonqua::pocket_tts_name_order {

// Sorts names by (index, name), a name without an index after every indexed one.
void sortByIndex(std::vector<std::string>& names,
                 std::optional<std::int64_t> (*index)(std::string_view name));

// A feature's declared multi-array shape; nothing for a feature without a multi-array constraint.
std::optional<std::vector<std::size_t>> declaredShape(const platform::FeatureDescription& feature);

} // namespace sonqua::pocket_tts_name_order
