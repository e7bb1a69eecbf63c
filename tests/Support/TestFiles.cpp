/*
 * Small whole-file helpers for tests.
 */
#include "tests/Support/TestFiles.h"

#include <fstream>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"

namespace tamsel::testing {

void writeFile(const std::filesystem::path& path, const std::string& contents) {
    std::filesystem::create_directories(path.parent_path());
    // The temporary stream closes at the end of the statement, so the contents are readable on
    // return.
    std::ofstream(path, std::ios::binary) << contents;
}

std::string readFile(const std::filesystem::path& path) {
    try {
        return platform::readFile(path);
    } catch (const platform::FileError&) {
        // A missing file and an empty one look alike to the caller.
        return {};
    }
}

} // namespace tamsel::testing
