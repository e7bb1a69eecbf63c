/*
 * Copies a folder tree by hard links, or by content when linking fails.
 */
#include "tests/Support/LinkedFolder.h"

namespace tamsel::testing {

namespace fs = std::filesystem;

void linkFolder(const fs::path& from, const fs::path& to) {
    fs::create_directories(to.parent_path());
    std::error_code linked;
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::create_hard_links, linked);
    if (linked) {
        // Clears what the failed attempt left, which the plain copy would refuse to overwrite.
        fs::remove_all(to);
        fs::copy(from, to, fs::copy_options::recursive);
    }
}

} // namespace tamsel::testing
