/*
 * Checks the text of a path component by component, then compares the joined path with its folder
 * lexically, so neither step touches the disk and the folder need not exist yet.
 */
#include "Sonqua/Shared/Hub/ListedPath.h"

#include <algorithm>
#include <string>

namespace sonqua {

bool ListedPath::isSafe(std::string_view path) {
    if (path.empty() || path.find('\\') != std::string_view::npos ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::size_t begin = 0;
    while (true) {
        // A missing separator gives npos, which min turns into the end of the path. "/a", "a//b"
        // and "a/" each yield an empty component and are refused.
        const std::size_t end = std::min(path.find('/', begin), path.size());
        const std::string_view component = path.substr(begin, end - begin);
        if (component.empty() || component == "." || component == "..") {
            return false;
        }
        if (end == path.size()) {
            return true;
        }
        begin = end + 1;
    }
}

std::optional<std::filesystem::path> ListedPath::destination(const std::filesystem::path& folder,
                                                             std::string_view path) {
    if (!isSafe(path)) {
        return std::nullopt;
    }
    const auto base = folder.lexically_normal();
    const auto joined = (folder / std::filesystem::path(std::string(path))).lexically_normal();
    const auto relative = joined.lexically_relative(base);
    if (relative.empty() || *relative.begin() == "..") {
        return std::nullopt;
    }
    return folder / std::filesystem::path(std::string(path));
}

} // namespace sonqua
