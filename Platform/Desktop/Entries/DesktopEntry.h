#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// The fields of a freedesktop desktop entry (a ".desktop" file) that name and draw an application.
// Only the "[Desktop Entry]" group is read, and only unlocalized keys: the names are the entry's own.
struct DesktopEntry {
    // The desktop file id: the path below an "applications" folder with "/" turned into "-", without
    // the ".desktop" ending ("org.gnome.Calculator", "kde-konsole").
    std::string fileId;
    std::string name;
    // A theme icon name, or an absolute path to an image file; empty when the entry gives none.
    std::string icon;
    std::string startupWMClass;
    std::filesystem::path path;

    bool operator==(const DesktopEntry&) const = default;
};

// The entry described by `text`; none when it has no "[Desktop Entry]" group, no Name, is not of type
// "Application", or is Hidden (a deleted entry). Lines that are not key=value pairs are skipped.
std::optional<DesktopEntry> parseDesktopEntry(std::string_view text);

// The first value of `key` in group `group` of a freedesktop key file (mimeapps.list), escapes undone;
// none when the group has no such key.
std::optional<std::string> keyFileValue(std::string_view text, std::string_view group, std::string_view key);

} // namespace platform
