#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"

#include <algorithm>
#include <vector>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"

namespace sonqua {

namespace {

std::vector<LinuxModelEntry> makeEntries() {
    std::vector<LinuxModelEntry> entries;
    entries.push_back(SileroVadExport::entry());
    return entries;
}

} // namespace

std::span<const LinuxModelEntry> LinuxModelSet::entries() {
    static const std::vector<LinuxModelEntry> table = makeEntries();
    return table;
}

bool LinuxModelSet::isSelected() {
    return platform::Environment::get(selectionVariable).value_or("") != "catalogue";
}

const LinuxModelEntry* LinuxModelSet::find(Repo repo) {
    if (!isSelected()) {
        return nullptr;
    }
    const auto all = entries();
    const auto found =
        std::ranges::find_if(all, [repo](const LinuxModelEntry& entry) { return entry.repo == repo; });
    return found == all.end() ? nullptr : &*found;
}

} // namespace sonqua
