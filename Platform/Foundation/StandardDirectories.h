#pragma once

#include <filesystem>

namespace platform {

// The user's folders, after the XDG base-directory rules.
struct StandardDirectories {
    // $HOME, else the password database's home folder.
    static std::filesystem::path home();
    // Application Support: $XDG_DATA_HOME, default ~/.local/share.
    static std::filesystem::path applicationSupport();
    // Per-user state such as logs: $XDG_STATE_HOME, default ~/.local/state.
    static std::filesystem::path state();
    // Per-user settings: $XDG_CONFIG_HOME, default ~/.config.
    static std::filesystem::path config();
    // Caches: $XDG_CACHE_HOME, default ~/.cache.
    static std::filesystem::path caches();
    // Temporary files: $TMPDIR, default /tmp.
    static std::filesystem::path temporary();
};

} // namespace platform
