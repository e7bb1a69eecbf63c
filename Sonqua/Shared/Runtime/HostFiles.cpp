/*
 * Reads small host description files and picks single values out of their text. The callers' text
 * is split into lines by forEachField, and firstField returns the first match that is not empty;
 * the CPU, operating system and memory queries build on that. A value that is missing or cannot be
 * used comes back as nothing, not as an exception.
 */
#include "Sonqua/Shared/Runtime/HostFiles.h"

#include <charconv>
#include <limits>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"

namespace sonqua {

namespace {

std::string_view trimmed(std::string_view text) {
    constexpr std::string_view blanks = " \t\r\n";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) {
        return {};
    }
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Calls `visit(key, value)` for each "key <separator> value" line until it returns true.
template <class Visit> void forEachField(std::string_view text, char separator, Visit&& visit) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        // Splits at the first separator, so a value may contain it: "A=b=c" gives key "A" and
        // value "b=c". Lines without one are skipped.
        const auto at = line.find(separator);
        if (at == std::string_view::npos) {
            continue;
        }
        if (visit(trimmed(line.substr(0, at)), trimmed(line.substr(at + 1)))) {
            return;
        }
    }
}

std::optional<std::string> firstField(std::string_view text, char separator, std::string_view key) {
    std::optional<std::string> found;
    forEachField(text, separator, [&](std::string_view name, std::string_view value) {
        // An empty value does not end the search, so a later line with the same key can still
        // supply one.
        if (name != key || value.empty()) {
            return false;
        }
        found = std::string(value);
        return true;
    });
    return found;
}

// os-release values may be quoted; the shell escapes inside quotes are rare enough to keep.
std::optional<std::string> osReleaseValue(std::string_view osRelease, std::string_view key) {
    auto value = firstField(osRelease, '=', key);
    // The size test keeps a lone quote character from counting as both ends of a pair.
    if (value && value->size() >= 2 && (value->front() == '"' || value->front() == '\'') &&
        value->back() == value->front()) {
        *value = value->substr(1, value->size() - 2);
    }
    // A quoted empty value gets past firstField and becomes empty only once its quotes are gone.
    if (value && value->empty()) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<std::string> HostFiles::read(const std::filesystem::path& path) {
    try {
        return platform::readFile(path, maxBytes);
    } catch (const platform::FileError&) {
        return std::nullopt;
    }
}

std::optional<std::string> HostFiles::cleaned(std::string_view text) {
    // Text after the first NUL is dropped before trimming, so blanks just before the NUL go too.
    const std::string_view value = trimmed(text.substr(0, text.find('\0')));
    if (value.empty()) {
        return std::nullopt;
    }
    std::string repaired;
    for (char32_t codePoint : platform::codePoints(value)) {
        platform::appendUtf8(repaired, codePoint);
    }
    return repaired;
}

std::optional<std::string> HostFiles::cpuModelName(std::string_view cpuinfo) {
    return firstField(cpuinfo, ':', "model name");
}

std::optional<std::string> HostFiles::operatingSystemName(std::string_view osRelease) {
    if (auto pretty = osReleaseValue(osRelease, "PRETTY_NAME")) {
        return pretty;
    }
    auto name = osReleaseValue(osRelease, "NAME");
    auto version = osReleaseValue(osRelease, "VERSION");
    if (name && version) {
        return *name + " " + *version;
    }
    // A name without a version is returned alone; a version without a name gives nothing.
    return name;
}

std::optional<std::uint64_t> HostFiles::statusBytes(std::string_view status, std::string_view field) {
    const auto value = firstField(status, ':', field);
    if (!value) {
        return std::nullopt;
    }
    std::uint64_t kilobytes = 0;
    const auto [end, error] = std::from_chars(value->data(), value->data() + value->size(), kilobytes);
    // `end` is just past the digits, and what follows must be the unit: "2048 kB" leaves "kB"
    // after trimming and gives 2097152 bytes.
    if (error != std::errc() || trimmed(std::string_view(end, value->data() + value->size() - end)) != "kB") {
        return std::nullopt;
    }
    // Tested before multiplying, since an unsigned product would wrap silently. The largest count
    // accepted is 18014398509481983.
    if (kilobytes > std::numeric_limits<std::uint64_t>::max() / 1024) {
        return std::nullopt;
    }
    return kilobytes * 1024;
}

} // namespace sonqua
