#pragma once

// Electronic addresses read aloud: e-mail addresses, addresses with a protocol or
// "www.", bare domain names with an optional path, IPv4 addresses and slash-joined
// words. A word put out in capitals is meant to be read as letters.
//
// `marked` is true when the text is known to be an address (an at sign, a protocol
// or "www."), false for a bare domain recognised by its shape; `lastLabel` is true
// only for the last label of a host name.

#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn::en::electronic {

std::optional<std::string> parse(std::string_view span);

std::optional<std::string> parse_slash_words(std::string_view text);
std::optional<std::string> parse_ipv4(std::string_view text);
std::optional<std::string> parse_email(std::string_view text);
bool is_bare_domain(std::string_view text);
std::string render_domain_path(std::string_view text, bool marked);
std::string render_remainder(std::string_view text, bool marked);
std::string render_label(std::string_view label, bool marked, bool lastLabel);
std::string case_word(std::string_view word, bool marked, bool lastLabel);

} // namespace textnorm::tn::en::electronic
