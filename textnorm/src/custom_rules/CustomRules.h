#pragma once

#include <cstddef>
#include <string_view>

// The process-wide list of custom spoken-to-written rules (implemented in src/itn/CustomRules.cpp).
namespace textnorm::custom_rules {

void add_rule(std::string_view spoken, std::string_view written);
bool remove_rule(std::string_view spoken);
void clear_rules();
std::size_t rule_count();

} // namespace textnorm::custom_rules
