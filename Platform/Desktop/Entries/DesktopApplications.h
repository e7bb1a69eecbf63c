#pragma once

#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "Platform/Desktop/Entries/DesktopEntry.h"

namespace platform {

// The installed applications as the freedesktop desktop entries list them. Each call reads the folders
// afresh; callers that ask often keep the answers. Nothing found is ever opened or run.
struct DesktopApplications {
    // $XDG_DATA_HOME/applications, then "applications" in each $XDG_DATA_DIRS folder (default
    // /usr/local/share:/usr/share), the order in which an entry hides one of the same file id.
    static std::vector<std::filesystem::path> folders();
    // The mimeapps.list files in the order their defaults count: $XDG_CONFIG_HOME, each $XDG_CONFIG_DIRS
    // folder (default /etc/xdg), then the "applications" folders above.
    static std::vector<std::filesystem::path> mimeAppsLists();

    // The first entry whose file id or StartupWMClass equals `identifier`, ASCII case ignored.
    static std::optional<DesktopEntry> withIdentifier(std::string_view identifier);
    // The first entry whose Name equals `name` exactly.
    static std::optional<DesktopEntry> named(std::string_view name);
    // The default application of links with `scheme` ("x-scheme-handler/<scheme>"): the first listed
    // default in the mimeapps.list files that names an installed entry.
    static std::optional<DesktopEntry> schemeHandler(std::string_view scheme);
};

} // namespace platform
