#include "Platform/Foundation/Bundle.h"

#include <fstream>
#include <system_error>

namespace platform {

namespace fs = std::filesystem;

const Bundle& Bundle::main() {
    static const Bundle bundle = [] {
        fs::path directory = executablePath().parent_path();
        if (auto found = atDirectory(directory))
            return *found;
        return Bundle(directory, nlohmann::json::object());
    }();
    return bundle;
}

std::optional<Bundle> Bundle::atDirectory(const fs::path& directory) {
    std::ifstream file(directory / "Info.json");
    if (!file)
        return std::nullopt;
    nlohmann::json info = nlohmann::json::parse(file, nullptr, /*allow_exceptions=*/false);
    if (!info.is_object())
        return std::nullopt;
    return Bundle(directory, std::move(info));
}

std::optional<std::string> Bundle::infoString(const std::string& key) const {
    auto entry = info_.find(key);
    if (entry == info_.end() || !entry->is_string())
        return std::nullopt;
    return entry->get<std::string>();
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
