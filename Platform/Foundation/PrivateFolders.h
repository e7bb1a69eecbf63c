#pragma once

#include <filesystem>

namespace platform {

// Creates `folder` and any of its missing parents, each new one for the user alone (0700), as every
// folder the app makes must be. Folders that exist already are used as they are. Throws FileError
// "cannot create <path>: <reason>", also when a part of the path is not a folder.
void createPrivateFolders(const std::filesystem::path& folder);

} // namespace platform
