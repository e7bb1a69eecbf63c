#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace platform {

// One capture source of the sound server: a microphone or line input, or the monitor of a sink (which
// records what the sink plays).
struct AudioSource {
    std::uint32_t index = 0; // the server's id; never reused while the server runs
    std::string name;        // persistent name, the same across restarts and reconnections
    std::string description; // the name shown to people; empty when the server has none
    std::string formFactor;  // "internal", "headset", "webcam", "microphone", …; empty when unknown
    std::string bus;         // "pci", "usb", "bluetooth", …; empty when unknown
    std::optional<std::uint32_t> monitorOfSink; // the sink this source monitors
    std::uint32_t sampleRate = 0;               // the source's own format
    std::uint32_t channels = 0;

    bool isMonitor() const { return monitorOfSink.has_value(); }
    // The computer's own input: an internal form factor, or an on-board (PCI) card that names none.
    bool isBuiltIn() const { return formFactor == "internal" || (formFactor.empty() && bus == "pci"); }

    bool operator==(const AudioSource&) const = default;
};

} // namespace platform
