#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonqua {

// The finishing touch a multilingual transcript gets when the caller asks for it: trimmed, its first
// character upper-cased and a closing full stop unless it already ends in one of the sentence marks.
struct NemotronTerminalPunctuation {
    // Text of white space only comes back unchanged; Chinese and Japanese ("zh…", "ja…") take "。".
    static std::string tidy(std::string_view text, std::optional<std::string_view> language);
};

} // namespace sonqua
