#pragma once

#include <string_view>

namespace sonqua {

// Which capture stream audio comes from; keys per-stream tables (std::hash takes it as it is).
enum class AudioSource { microphone, system };

// The case name, as log lines and error texts print a source: "microphone", "system".
constexpr std::string_view audioSourceName(AudioSource source) {
    return source == AudioSource::microphone ? "microphone" : "system";
}

} // namespace sonqua
