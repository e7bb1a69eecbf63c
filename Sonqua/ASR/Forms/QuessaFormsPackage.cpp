/*
 * Finds the folder a forms model is compiled from: the resolved package itself, or a link-free
 * temporary copy that the caller must delete.
 */
#include "Sonqua/ASR/Forms/QuessaFormsPackage.h"

#include <set>

#include "Platform/Foundation/PrivateFolders.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/Foundation/UUID.h"
#include "Sonqua/ASR/Forms/QuessaFormsError.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// The iterator reports a linked folder but by default does not enter it, so a link back to a
// parent cannot make this loop.
bool containsSymbolicLink(const fs::path& folder) {
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_symlink()) {
            return true;
        }
    }
    return false;
}

// `onTheWay` holds the folders above this one, so a folder reached twice by separate links is copied
// twice and only a folder inside itself is a cycle.
void copyResolvingLinks(const fs::path& source, const fs::path& destination, std::set<fs::path> onTheWay) {
    // Resolving first means a link to a file is copied as that file's contents, and a folder is
    // recognized by its real path however it was reached.
    const fs::path resolved = fs::canonical(source);
    if (!fs::is_directory(resolved)) {
        fs::copy_file(resolved, destination);
        return;
    }
    if (!onTheWay.insert(resolved).second) {
        throw QuessaFormsError::invalidModel("Package contains a symbolic-link cycle");
    }
    fs::create_directory(destination);
    for (const fs::directory_entry& entry : fs::directory_iterator(resolved)) {
        // The copy keeps the entry's own name, not its target's, so paths inside the package stay
        // the same.
        copyResolvingLinks(entry.path(), destination / entry.path().filename(), onTheWay);
    }
}

} // namespace

QuessaFormsPackage QuessaFormsPackage::prepare(const fs::path& package) {
    // Resolved before the search, so a package that is merely reached through a link is still used
    // in place.
    const fs::path resolved = fs::canonical(package);
    if (!fs::is_directory(resolved) || !containsSymbolicLink(resolved)) {
        return {resolved, std::nullopt};
    }
    const fs::path folder =
        platform::StandardDirectories::temporary() / platform::UUID::random().uuidString();
    platform::createPrivateFolders(folder);
    try {
        const fs::path copy = folder / resolved.filename();
        copyResolvingLinks(resolved, copy, {});
        return {copy, folder};
    } catch (...) {
        // Errors of this cleanup are dropped so that the original one is rethrown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
        throw;
    }
}

} // namespace sonqua
