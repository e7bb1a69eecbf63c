/*
 * Gathers facts about the Linux host and formats them as one log line, and reads the process's
 * resident memory. currentHost collects the values through the helpers above it, which fall back
 * to a substitute or an absent value when a source gives nothing, and summary turns such a Host
 * into text. Nothing is cached here: each summary() and each memory query reads its sources again.
 */
#include "Sonqua/Shared/Runtime/SystemInfo.h"

#include <algorithm>
#include <array>
#include <sys/utsname.h>
#include <unistd.h>

#include <fmt/format.h>

#include "Sonqua/Shared/Runtime/HostFiles.h"
#include "Sonqua/Shared/Runtime/SystemInfoReporter.h"

namespace sonqua {

namespace {

// A file's value, cleaned.
std::optional<std::string> readValue(const std::filesystem::path& path) {
    const auto text = HostFiles::read(path);
    return text ? HostFiles::cleaned(*text) : std::nullopt;
}

// Joins the distribution name and the kernel release when both are known, and otherwise gives
// whichever one there is. With no name and release 6.1.0 the result is "kernel 6.1.0"; with
// neither it is "unknown".
std::string operatingSystemVersion() {
    const auto osRelease = HostFiles::read("/etc/os-release");
    const auto osName = osRelease ? HostFiles::operatingSystemName(*osRelease) : std::nullopt;
    const auto name = osName ? HostFiles::cleaned(*osName) : std::nullopt;
    std::optional<std::string> kernel;
    if (utsname system{}; ::uname(&system) == 0) {
        kernel = HostFiles::cleaned(system.release);
    }
    if (name && kernel) {
        return fmt::format("{} (kernel {})", *name, *kernel);
    }
    if (kernel) {
        return "kernel " + *kernel;
    }
    return name.value_or("unknown");
}

// The two constants are fixed at compile time, so uname is asked only on other processors. A
// 64-bit Arm build reports "arm64", where uname on Linux would say "aarch64".
std::string architecture() {
    if constexpr (SystemInfo::isAppleSilicon) {
        return "arm64";
    }
    if constexpr (SystemInfo::isIntelMac) {
        return "x86_64";
    }
    utsname system{};
    if (::uname(&system) == 0) {
        return system.machine;
    }
    return "unknown";
}

std::optional<std::string> machineModel() {
    // PCs name their model in the firmware tables, Arm boards in the device tree.
    if (auto model = readValue("/sys/devices/virtual/dmi/id/product_name")) {
        return model;
    }
    return readValue("/proc/device-tree/model");
}

std::uint64_t physicalMemory() {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGE_SIZE);
    // sysconf answers -1 on failure. Testing before the casts keeps that from becoming a huge
    // unsigned count; the 0 returned instead is shown as "Zero KB".
    if (pages <= 0 || pageSize <= 0) {
        return 0;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

// A byte count in 1024-based units, with no decimals for KB, one for MB and two beyond, trailing zeros
// dropped: "16 GB", "15.63 GB", "512 bytes".
std::string formatMemory(std::uint64_t bytes) {
    if (bytes == 0) {
        return "Zero KB";
    }
    if (bytes == 1) {
        return "1 byte";
    }
    if (bytes < 1024) {
        return fmt::format("{} bytes", bytes);
    }
    constexpr std::array<std::string_view, 6> units{"KB", "MB", "GB", "TB", "PB", "EB"};
    double value = static_cast<double>(bytes) / 1024;
    std::size_t unit = 0;
    // For 17179869184 bytes, value starts at 16777216 KB and goes through 16384 MB to 16 GB,
    // leaving unit at 2.
    while (value >= 1024 && unit + 1 < units.size()) {
        value /= 1024;
        ++unit;
    }
    const int decimals = unit == 0 ? 0 : unit == 1 ? 1 : 2;
    std::string number = fmt::format("{:.{}f}", value, decimals);
    // Only a number with a decimal point may lose its zeros: "16.00" becomes "16." and then "16",
    // while "100" for KB would otherwise shrink to "1".
    if (number.find('.') != std::string::npos) {
        number.erase(number.find_last_not_of('0') + 1);
        if (number.back() == '.') {
            number.pop_back();
        }
    }
    return fmt::format("{} {}", number, units[unit]);
}

std::optional<std::uint64_t> residentMemory(std::string_view field) {
    const auto status = HostFiles::read("/proc/self/status");
    return status ? HostFiles::statusBytes(*status, field) : std::nullopt;
}

} // namespace

std::string SystemInfo::summary() {
    return summary(currentHost());
}

std::string SystemInfo::summary(const Host& host) {
    // The brand wins over the model, and the placeholder appears only when both are absent.
    const std::string chip = host.cpuBrand.value_or(host.machineModel.value_or("UnknownChip"));
    return fmt::format("Linux {}, arch={}, chip={}, cores={}/{}, mem={}, rosetta={}",
                       host.operatingSystemVersion, host.architecture, chip, host.activeProcessorCount,
                       host.processorCount, formatMemory(host.physicalMemory), host.isTranslated);
}

SystemInfo::Host SystemInfo::currentHost() {
    Host host;
    host.operatingSystemVersion = operatingSystemVersion();
    host.architecture = architecture();
    const auto cpuinfo = HostFiles::read("/proc/cpuinfo");
    const auto brand = cpuinfo ? HostFiles::cpuModelName(*cpuinfo) : std::nullopt;
    host.cpuBrand = brand ? HostFiles::cleaned(*brand) : std::nullopt;
    // The model files are read only when no usable brand was found, so machineModel stays absent
    // on a host that has one.
    if (!host.cpuBrand) {
        host.machineModel = machineModel();
    }
    // A failed query gives -1, which is raised to 0 so that the line never shows a negative core
    // count.
    host.activeProcessorCount = std::max(0L, ::sysconf(_SC_NPROCESSORS_ONLN));
    host.processorCount = std::max(0L, ::sysconf(_SC_NPROCESSORS_CONF));
    host.physicalMemory = physicalMemory();
    return host;
}

std::optional<std::uint64_t> SystemInfo::currentResidentMemoryBytes() {
    return residentMemory("VmRSS");
}

std::optional<std::uint64_t> SystemInfo::peakResidentMemoryBytes() {
    return residentMemory("VmHWM");
}

void SystemInfo::logOnce(const AppLogger& logger) {
    SystemInfoReporter::shared().logOnce(logger);
}

} // namespace sonqua
