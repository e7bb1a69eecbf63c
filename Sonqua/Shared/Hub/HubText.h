#pragma once

#include <string>
#include <string_view>

namespace sonqua {

// Text checks the hub code applies to what servers and sidecar files hold.
struct HubText {
    HubText() = delete;

    static bool isWellFormedUTF8(std::string_view bytes);
    // Ill-formed sequences replaced by U+FFFD.
    static std::string repairedUTF8(std::string_view bytes);
    // Without Unicode white space (line breaks included) at either end.
    static std::string_view trimmed(std::string_view text);
};

} // namespace sonqua
