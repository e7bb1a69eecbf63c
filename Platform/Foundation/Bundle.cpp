/*
 * Locates the running executable's folder and reads the text entries of an Info.json there,
 * falling back to values compiled into the program. Bundle::main() does this once, on first use,
 * and mainBundleIdentifier() goes through it, so a later change to the file is not seen by the
 * running process.
 */
#include "Platform/Foundation/Bundle.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/BuiltVersion.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"

namespace platform {

namespace fs = std::filesystem;

const Bundle& Bundle::main() {
    // Never destroyed: the log names its folder after it for every entry, up to the process's end.
    static const Bundle* const bundle = [] {
        fs::path directory = executablePath().parent_path();
        if (auto found = atDirectory(directory)) {
            return new Bundle(*found);
        }
        // No identifier is put in, so identifier() stays empty and mainBundleIdentifier() gives
        // the development one.
        return new Bundle(directory, {{"CFBundleShortVersionString", builtShortVersion()},
                                      {"CFBundleVersion", builtBuildVersion()}});
    }();
    return *bundle;
}

std::optional<Bundle> Bundle::atDirectory(const fs::path& directory) {
    const fs::path infoFile = directory / "Info.json";
    // A build-tree program has none: a look costs less than the exception of a failed read.
    std::error_code error;
    if (!fs::exists(infoFile, error)) {
        return std::nullopt;
    }
    std::string contents;
    try {
        contents = readFile(infoFile);
    } catch (const FileError&) {
        return std::nullopt;
    }
    // With exceptions off, malformed text parses to a discarded value, which is not an object, so
    // the check below covers it too.
    nlohmann::json info = nlohmann::json::parse(contents, nullptr, /*allow_exceptions=*/false);
    if (!info.is_object()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> strings;
    for (const auto& [key, value] : info.items()) {
        // Other types are dropped, not converted: a "CFBundleVersion" of 12 leaves buildVersion()
        // empty, while "12" is kept.
        if (value.is_string()) {
            strings.emplace(key, value.get<std::string>());
        }
    }
    return Bundle(directory, std::move(strings));
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
    auto entry = infoStrings_.find(key);
    if (entry == infoStrings_.end()) {
        return std::nullopt;
    }
    return entry->second;
}

const char* builtShortVersion() {
    return TAMSEL_BUILT_SHORT_VERSION;
}

const char* builtBuildVersion() {
    return TAMSEL_BUILT_BUILD_VERSION;
}

const char* desktopApplicationId() {
    return TAMSEL_BUILT_BUNDLE_IDENTIFIER;
}

std::string mainBundleIdentifier() {
    return Bundle::main().identifier().value_or(developmentBundleIdentifier);
}

fs::path executablePath() {
    std::error_code error;
    fs::path path = fs::read_symlink("/proc/self/exe", error);
    return error ? fs::path() : path;
}

} // namespace platform
