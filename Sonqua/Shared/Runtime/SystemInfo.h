#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The one-line description of the host logged before the first model load, and the process's
// resident memory.
class SystemInfo {
public:
    SystemInfo() = delete;

    // What the host line is made of.
    struct Host {
        // The distribution and the kernel release: "Debian GNU/Linux 12 (bookworm) (kernel 6.1.0-18-amd64)".
        std::string operatingSystemVersion;
        std::string architecture;
        // The processor's brand string.
        std::optional<std::string> cpuBrand;
        // The machine's model name, shown when the brand string is unavailable.
        std::optional<std::string> machineModel;
        long activeProcessorCount = 0;
        long processorCount = 0;
        std::uint64_t physicalMemory = 0;
        // Whether the process runs translated for another processor; Linux has no such query.
        bool isTranslated = false;
    };

    static constexpr bool isAppleSilicon =
#if defined(__aarch64__)
        true;
#else
        false;
#endif
    static constexpr bool isIntelMac =
#if defined(__x86_64__)
        true;
#else
        false;
#endif

    // "Linux <version>, arch=<arch>, chip=<chip>, cores=<active>/<all>, mem=<memory>, rosetta=false".
    static std::string summary();
    static std::string summary(const Host& host);
    static Host currentHost();

    // Bytes; absent when the kernel does not say.
    static std::optional<std::uint64_t> currentResidentMemoryBytes();
    static std::optional<std::uint64_t> peakResidentMemoryBytes();

    // Logs "Host environment: " and the summary at info, once per process, through the logger of the
    // first caller.
    static void logOnce(const AppLogger& logger);
};

} // namespace sonqua
