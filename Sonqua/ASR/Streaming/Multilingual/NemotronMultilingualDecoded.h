#pragma once

#include <optional>
#include <string>

namespace sonqua {

// Text decoded from a multilingual stream's token ids, with the language its first tag named.
struct NemotronMultilingualDecoded {
    std::string text;
    std::optional<std::string> detectedLanguage;

    friend bool operator==(const NemotronMultilingualDecoded&, const NemotronMultilingualDecoded&) = default;
};

} // namespace sonqua
