#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace sonqua {

// Readers of the Linux files that describe the host and the process. Each answers absent when the
// file or the field is missing.
struct HostFiles {
    HostFiles() = delete;

    // Far above what /proc/cpuinfo holds on the largest machines.
    static constexpr std::size_t maxBytes = std::size_t{16} << 20;

    // The whole file, for the small text files of /proc, /sys and /etc; absent as well when it is
    // larger than maxBytes.
    static std::optional<std::string> read(const std::filesystem::path& path);
    // A value as text: up to its first zero byte, without surrounding blanks, ill-formed UTF-8
    // repaired; absent when nothing is left.
    static std::optional<std::string> cleaned(std::string_view text);

    // The first "model name" of /proc/cpuinfo (the processor's brand string).
    static std::optional<std::string> cpuModelName(std::string_view cpuinfo);
    // PRETTY_NAME of /etc/os-release, else NAME and VERSION, unquoted.
    static std::optional<std::string> operatingSystemName(std::string_view osRelease);
    // A "kB" field of /proc/self/status ("VmRSS", "VmHWM") in bytes.
    static std::optional<std::uint64_t> statusBytes(std::string_view status, std::string_view field);
};

} // namespace sonqua
