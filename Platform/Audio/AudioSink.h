#pragma once

#include <cstdint>
#include <string>

namespace platform {

// One playback sink of the sound server; its monitor source records what it plays.
struct AudioSink {
    std::uint32_t index = 0;
    std::string name;
    std::string description;
    std::string monitorSourceName; // empty when the sink has no monitor
    std::uint32_t sampleRate = 0;
    std::uint32_t channels = 0;
    bool running = false; // playing to its device right now (not idle or suspended)

    bool operator==(const AudioSink&) const = default;
};

} // namespace platform
