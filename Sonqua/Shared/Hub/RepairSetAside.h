#pragma once

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace sonqua {

// The files of a repository folder that a repair fetches again, moved aside (not deleted) before the repair
// downloads them: whatever the repair could not fetch again (offline, refused, a full disk) is put back as
// it was, so that a repair never leaves the folder with less than it found, and only what was fetched
// again is deleted for good. The holding folder lies inside the repository folder, on the same file
// system, hidden from the cache's checks.
class RepairSetAside {
public:
    static constexpr const char* holdingFolderName = ".sonqua-repair";

    // Moves each of `names` (paths below `folder`: files or bundle folders) that exists into the holding
    // folder, after clearing what an earlier repair cut short left there. Never throws: an entry that
    // cannot be moved is removed, as the repair would have removed it.
    RepairSetAside(std::filesystem::path folder, const std::set<std::string>& names);
    // Deletes what was set aside once fetched(); otherwise puts it all back in place of whatever the repair
    // left at its names.
    ~RepairSetAside();
    RepairSetAside(const RepairSetAside&) = delete;
    RepairSetAside& operator=(const RepairSetAside&) = delete;

    // The repair's download has fetched every name again.
    void fetched() { fetched_ = true; }

private:
    std::filesystem::path folder_;
    std::vector<std::string> names_;
    bool fetched_ = false;
};

} // namespace sonqua
