/*
 * Works out once what the program runs as and where its data lies. The executable's path leads to
 * a possible enclosing app bundle, the bundle to an identifier, and the identifier to the data
 * directory; each of these steps has a fallback for when the one before gives nothing.
 */
#include "tamsel/Startup.h"

#include <system_error>

#include "Core/Store/ControlSocket.h"
#include "Platform/Foundation/StandardDirectories.h"

namespace tamsel::cli {

namespace {

constexpr std::string_view programName = "tamsel";

} // namespace

std::filesystem::path runningExecutable(const char* firstArgument) {
    std::filesystem::path path = platform::executablePath();
    if (!path.empty()) {
        return path;
    }
    std::filesystem::path given = firstArgument && *firstArgument ? firstArgument : std::string(programName);
    std::error_code error;
    std::filesystem::path resolved = std::filesystem::weakly_canonical(given, error);
    return error ? given : resolved;
}

Startup Startup::make(const char* firstArgument) {
    Startup startup;
    startup.executable = runningExecutable(firstArgument);
    if (startup.executable.filename() == programName) {
        startup.enclosingApp = platform::Bundle::atDirectory(startup.executable.parent_path());
    }
    std::optional<std::string> identifier =
        startup.enclosingApp ? startup.enclosingApp->identifier() : std::nullopt;
    startup.appIdentifier = identifier.value_or(platform::mainBundleIdentifier());
    startup.dataDirectory = identifier ? platform::StandardDirectories::applicationSupport() / *identifier
                                       : ControlSocket::supportDirectoryPath();
    // The version asks the bundle itself, not its identifier, so a bundle without an identifier
    // still supplies its version while the data directory falls back.
    startup.version = (startup.enclosingApp ? startup.enclosingApp->shortVersion() : std::nullopt)
                          .value_or(platform::builtShortVersion());
    return startup;
}

} // namespace tamsel::cli
