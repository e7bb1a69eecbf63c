#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace tamsel::testing {

// Every regular file directly in `folder`, by name, with a short fingerprint of its bytes
// (size and hash): equal snapshots mean nothing was created, deleted or changed there.
std::map<std::string, std::string> folderContents(const std::filesystem::path& folder);

// The regular files anywhere below `folder`, relative to it, sorted; none when it does not exist.
std::vector<std::string> filesBelow(const std::filesystem::path& folder);

} // namespace tamsel::testing
