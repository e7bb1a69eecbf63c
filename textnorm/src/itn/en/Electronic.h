#pragma once

// Spoken e-mail addresses, web addresses and domains: «j o e at x dot y» gives
// j0e@x.y, «w w w dot x dot y» www.x.y, «h t t p s colon slash slash x dot y» https://x.y.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::itn::en::electronic {

std::optional<std::string> parse(std::string_view span);

// The written domain of spoken words, letter case kept: «g mail dot com» gives gmail.com.
// A stop word («is», «the») or a word that cannot belong to a domain ends it; the rest
// follows after one space.
std::string parse_domain_part_with_case(std::string_view text);

} // namespace textnorm::itn::en::electronic
