#pragma once

#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace sonqua::ModelNames {

// A required set from the family's constants.
inline std::set<std::string> nameSet(std::initializer_list<std::string_view> names) {
    return {names.begin(), names.end()};
}

} // namespace sonqua::ModelNames
