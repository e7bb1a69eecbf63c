#pragma once

#include <string_view>

namespace tamsel::app {

// What a voice-activity model that cannot be had means for the user, said before its cause wherever speech
// readiness is said: dictation does without it, a meeting transcript does not.
inline constexpr std::string_view meetingsWithoutVoiceActivity =
    "Meetings can't be transcribed yet; dictation works.";

} // namespace tamsel::app
