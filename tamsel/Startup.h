#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "Platform/Foundation/Bundle.h"

namespace tamsel::cli {

// Where the program runs, whose data it reads and which version it is; worked out
// once, before any argument is looked at.
struct Startup {
    std::filesystem::path executable;
    // The installed app this program belongs to: the bundle whose Info.json lies beside
    // it, when the program goes by its own name. A build-tree binary has none.
    std::optional<platform::Bundle> enclosingApp;
    // The app's bundle identifier, its name on the session bus.
    std::string appIdentifier;
    // Where the store lives; not created here.
    std::filesystem::path dataDirectory;
    // The enclosing app's short version, or the one this program was built as.
    std::string version;

    static Startup make(const char* firstArgument);
};

// The running executable's path; without one from the system, the first command-line
// word (or "tamsel") with its symbolic links resolved.
std::filesystem::path runningExecutable(const char* firstArgument);

} // namespace tamsel::cli
