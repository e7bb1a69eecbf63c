#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace platform {

// The application bundle a program runs from. An installed build has an Info.json
// beside its executables with "CFBundleIdentifier", "CFBundleShortVersionString" and
// "CFBundleVersion"; a binary run from the build tree has none and so no identifier, but it still
// carries the version it was built as.
class Bundle {
public:
    // The bundle of the running executable, read once. Without an Info.json beside the executable it
    // has no identifier, and its versions are the ones the program was built as.
    static const Bundle& main();
    // The bundle whose Info.json lies in `directory`; nullopt when there is none or it is not a JSON object.
    static std::optional<Bundle> atDirectory(const std::filesystem::path& directory);

    const std::filesystem::path& directory() const { return directory_; }
    std::optional<std::string> identifier() const { return infoString("CFBundleIdentifier"); }
    std::optional<std::string> shortVersion() const { return infoString("CFBundleShortVersionString"); }
    std::optional<std::string> buildVersion() const { return infoString("CFBundleVersion"); }
    // An info value when it is text; nullopt when absent or of another type.
    std::optional<std::string> infoString(const std::string& key) const;

private:
    Bundle(std::filesystem::path directory, std::map<std::string, std::string> infoStrings)
        : directory_(std::move(directory)), infoStrings_(std::move(infoStrings)) {}

    std::filesystem::path directory_;
    // The text values of Info.json; the rest of it is never asked for.
    std::map<std::string, std::string> infoStrings_;
};

// The project's version and build number this program was built as.
const char* builtShortVersion();
const char* builtBuildVersion();
// The application's id on the desktop: the installed bundle's identifier, which names its desktop entry
// and its icon. A build-tree binary goes by it too, so that the desktop shows it as the same application
// (its data and settings stay apart under mainBundleIdentifier()).
const char* desktopApplicationId();

// The identifier a process without a bundle (a build-tree binary) goes by, so that its
// data and logs stay apart from an installed app's.
inline constexpr const char* developmentBundleIdentifier = "com.tamselvoice.app.dev";
// The main bundle's identifier, or developmentBundleIdentifier when it has none.
std::string mainBundleIdentifier();

// The running executable's own path (from /proc/self/exe).
std::filesystem::path executablePath();

} // namespace platform
