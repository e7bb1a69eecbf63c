#pragma once

#include <filesystem>

namespace platform {

// Whether `path` names something inside `folder` once every symbolic link of both is resolved (the
// last part of `path` need not exist yet). A relative path, a folder that cannot be resolved, or the
// folder itself are not inside. Paths read from stored data pass this before a file there is written
// or removed.
bool isInsideFolder(const std::filesystem::path& path, const std::filesystem::path& folder);

} // namespace platform
