/*
 * Resolves the user's standard folders from environment variables, with fixed fallbacks. The four
 * XDG folders share one helper, which falls back to a path under home(). Variables are looked up
 * on each call, and no folder is created here.
 */
#include "Platform/Foundation/StandardDirectories.h"

#include <pwd.h>
#include <unistd.h>

#include "Platform/Foundation/Environment.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// An XDG variable counts only when it holds an absolute path; relative values are ignored.
fs::path xdgDirectory(const char* variable, const char* fallbackUnderHome) {
    // With HOME=/home/a, XDG_DATA_HOME=data is passed over and the result is /home/a/.local/share.
    if (auto value = Environment::nonEmpty(variable); value && fs::path(*value).is_absolute()) {
        return *value;
    }
    return StandardDirectories::home() / fallbackUnderHome;
}

} // namespace

fs::path StandardDirectories::home() {
    if (auto home = Environment::nonEmpty("HOME")) {
        return *home;
    }
    // getpwuid returns null when the user has no entry, and its record belongs to the C library,
    // so the path is copied out at once.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr) {
        return entry->pw_dir;
    }
    // Last resort, so that callers still get an absolute path.
    return "/";
}

fs::path StandardDirectories::applicationSupport() {
    return xdgDirectory("XDG_DATA_HOME", ".local/share");
}
fs::path StandardDirectories::state() {
    return xdgDirectory("XDG_STATE_HOME", ".local/state");
}
fs::path StandardDirectories::config() {
    return xdgDirectory("XDG_CONFIG_HOME", ".config");
}
fs::path StandardDirectories::caches() {
    return xdgDirectory("XDG_CACHE_HOME", ".cache");
}

fs::path StandardDirectories::temporary() {
    if (auto value = Environment::nonEmpty("TMPDIR")) {
        return *value;
    }
    return "/tmp";
}

} // namespace platform
