/*
 * Answers each question about a repository by looking up its export and falling back to the
 * catalogue's own data when the lookup gives null.
 */
#include "Sonqua/Shared/Catalogue/ModelSet.h"

#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"

namespace sonqua {

const LinuxModelEntry* ModelSet::exportFor(Repo repo) {
    return LinuxModelSet::find(repo);
}

// Where the Linux set is not selected, the first test settles it and no lookup is made.
bool ModelSet::runsHere(Repo repo) {
    return !LinuxModelSet::isSelected() || exportFor(repo) != nullptr;
}

std::string ModelSet::hubRepository(Repo repo) {
    if (const LinuxModelEntry* entry = exportFor(repo)) {
        return std::string(entry->repository);
    }
    // This is the remote path, not the raw value, so a repository that is a folder of a shared one
    // gives the shared name.
    return std::string(repo.remotePath());
}

std::int64_t ModelSet::publishedBytes(Repo repo) {
    const LinuxModelEntry* entry = exportFor(repo);
    if (!entry) {
        return 0;
    }
    std::int64_t bytes = 0;
    for (const LinuxModelFile& file : entry->files) {
        if (file.bytes <= 0) {
            // One unknown size voids the total: sizes 100, 0 and 50 give 0, not a misleading 150.
            return 0;
        }
        bytes += file.bytes;
    }
    return bytes;
}

std::optional<std::string> ModelSet::exportedModelName(Repo repo) {
    const LinuxModelEntry* entry = exportFor(repo);
    if (!entry) {
        return std::nullopt;
    }
    const std::string_view credit = entry->credit;
    // Without that marker, find gives npos and substr keeps the whole credit.
    return std::string(credit.substr(0, credit.find(", ONNX export")));
}

bool ModelSet::takesFullPrecision(Repo repo) {
    return LinuxModelSet::takesFullPrecision() && exportFor(repo) != nullptr;
}

const LinuxModelEntry* ModelSet::int8ExportFor(Repo repo) {
    return LinuxModelSet::findInt8(repo);
}

} // namespace sonqua
