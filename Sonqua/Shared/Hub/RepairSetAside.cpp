/*
 * Moves cached entries into a holding folder on construction and settles their fate on
 * destruction, so the object has to live until the repair's download has ended. The list of names
 * records only entries that were really moved, and only those are put back. Without a call to
 * fetched(), including when an exception unwinds the owner, the destructor restores them.
 */
#include "Sonqua/Shared/Hub/RepairSetAside.h"

#include <system_error>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

const AppLogger& repairLogger() {
    static const AppLogger shared("DownloadUtils");
    return shared;
}

} // namespace

RepairSetAside::RepairSetAside(fs::path folder, const std::set<std::string>& names)
    : folder_(std::move(folder)) {
    const fs::path holding = folder_ / holdingFolderName;
    std::error_code ignored;
    fs::remove_all(holding, ignored);
    for (const std::string& name : names) {
        const fs::path entry = folder_ / name;
        // The status is taken without following links, so a dangling symbolic link still counts as
        // existing and is itself moved.
        if (!fs::exists(fs::symlink_status(entry, ignored))) {
            continue;
        }
        const fs::path held = holding / name;
        std::error_code error;
        // A nested name such as a/b needs the folder a in the holding folder before the rename can
        // succeed.
        fs::create_directories(held.parent_path(), error);
        if (!error) {
            fs::rename(entry, held, error);
        }
        if (error) {
            fs::remove_all(entry, ignored);
            continue;
        }
        names_.push_back(name);
    }
}

RepairSetAside::~RepairSetAside() {
    const fs::path holding = folder_ / holdingFolderName;
    std::error_code ignored;
    if (!fetched_) {
        for (const std::string& name : names_) {
            const fs::path entry = folder_ / name;
            // Whatever the repair left goes first, since a rename cannot replace a folder that has
            // content.
            fs::remove_all(entry, ignored);
            fs::create_directories(entry.parent_path(), ignored);
            fs::rename(holding / name, entry, ignored);
        }
        if (!names_.empty()) {
            repairLogger().warning(
                fmt::format("The repair could not fetch {} again; the cached copies are back in {}",
                            fmt::join(names_, ", "), folder_.string()));
        }
    } else if (!names_.empty()) {
        repairLogger().info(fmt::format("Successfully deleted corrupted cache at {}", folder_.string()));
    }
    fs::remove_all(holding, ignored);
}

} // namespace sonqua
