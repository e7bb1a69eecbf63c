#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace sonqua {

// Paths a hub listing names are the server's word, so they are confined before anything is written:
// only plain relative paths are accepted, and only destinations inside the folder they belong to.
struct ListedPath {
    ListedPath() = delete;

    // Relative and "/"-separated, without empty, "." or ".." components, backslashes or NUL bytes.
    static bool isSafe(std::string_view path);
    // `folder` joined with `path` when the path is safe and the result lies inside `folder`.
    static std::optional<std::filesystem::path> destination(const std::filesystem::path& folder,
                                                            std::string_view path);
};

} // namespace sonqua
