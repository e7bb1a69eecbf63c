#pragma once

#include <string_view>

namespace sonqua::TtsConstants {

// A voice of the Kokoro English set, the package-wide recommendation.
inline constexpr std::string_view recommendedVoice = "af_heart";

} // namespace sonqua::TtsConstants
