/*
 * Takes a picture of a folder for tests to compare, either as fingerprints of the files directly
 * in it or as a sorted list of the paths below it.
 */
#include "tests/Support/FolderContents.h"

#include <algorithm>

#include <fstream>
#include <functional>
#include <iterator>

#include <fmt/format.h>

namespace tamsel::testing {

std::map<std::string, std::string> folderContents(const std::filesystem::path& folder) {
    std::map<std::string, std::string> contents;
    // Throws when the folder does not exist, unlike filesBelow().
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            std::ifstream stream(entry.path(), std::ios::binary);
            const std::string bytes(std::istreambuf_iterator<char>(stream), {});
            // std::hash is only sure to repeat within one run of the program, so compare snapshots
            // taken in the same process.
            contents[entry.path().filename().string()] =
                fmt::format("{} bytes, hash {:016x}", bytes.size(), std::hash<std::string>{}(bytes));
        }
    }
    return contents;
}

std::vector<std::string> filesBelow(const std::filesystem::path& folder) {
    std::vector<std::string> files;
    if (std::filesystem::exists(folder)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
            if (entry.is_regular_file()) {
                files.push_back(std::filesystem::relative(entry.path(), folder).string());
            }
        }
    }
    // Directory iteration has no fixed order; sorting makes lists comparable.
    std::ranges::sort(files);
    return files;
}

} // namespace tamsel::testing
