#pragma once

#include <cstddef>
#include <string_view>

// The process-wide list of custom spoken-to-written rules. Until the rule list exists these
// are stubs in textnorm/src/lib/SpokenToWrittenFallback.cpp that keep no rules.
namespace textnorm::custom_rules {

void add_rule(std::string_view spoken, std::string_view written);
bool remove_rule(std::string_view spoken);
void clear_rules();
std::size_t rule_count();

} // namespace textnorm::custom_rules
