#pragma once

#include <filesystem>
#include <set>
#include <string>

namespace tamsel::testing {

// The names a program defines in its dynamic symbol table (what `nm -D --defined-only` lists), the ones
// another object can call into it by.
std::set<std::string> definedDynamicSymbols(const std::filesystem::path& program);

} // namespace tamsel::testing
