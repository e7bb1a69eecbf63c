/*
 * Keeps two full lists of entries, one per weight choice, and finds a repository's entry in one of
 * them. Environment variables, read on each call, pick the list and can turn lookups off. find()
 * follows both variables, findInt8() just the selection, and entries() just the weights.
 */
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"

#include <algorithm>
#include <vector>

#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/Nemotron3DiarizationExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetCtcExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtEntry.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/PyannoteSegmentationExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SortformerStreamingExport.h"

namespace sonqua {

namespace {

// The weights reach just the two ParakeetTdtEntry calls; the other entries are made the same way
// for both lists.
std::vector<LinuxModelEntry> makeEntries(ParakeetTdtEntry::Weights weights) {
    std::vector<LinuxModelEntry> entries;
    entries.push_back(SileroVadExport::entry());
    entries.push_back(ParakeetTdtEntry::make(ParakeetTdtExport::v3(), weights));
    entries.push_back(ParakeetTdtEntry::make(ParakeetTdtExport::v2(), weights));
    entries.push_back(ParakeetCtcExport::entry());
    entries.push_back(PyannoteSegmentationExport::entry());
    entries.push_back(SortformerStreamingExport::entry());
    entries.push_back(Nemotron3DiarizationExport::entry());
    entries.push_back(KokoroOnnxExport::entry());
    return entries;
}

std::span<const LinuxModelEntry> entriesWith(ParakeetTdtEntry::Weights weights) {
    // The first call builds both lists, whichever is asked for. They last until the process exits,
    // so spans and entry pointers handed out earlier stay valid when the variable changes.
    static const std::vector<LinuxModelEntry> int8 = makeEntries(ParakeetTdtEntry::Weights::int8);
    static const std::vector<LinuxModelEntry> fullPrecision =
        makeEntries(ParakeetTdtEntry::Weights::fullPrecision);
    return weights == ParakeetTdtEntry::Weights::fullPrecision ? fullPrecision : int8;
}

const LinuxModelEntry* findIn(std::span<const LinuxModelEntry> all, Repo repo) {
    // Null here means the same to callers as a repository without an entry.
    if (!LinuxModelSet::isSelected()) {
        return nullptr;
    }
    const auto found =
        std::ranges::find_if(all, [repo](const LinuxModelEntry& entry) { return entry.repo == repo; });
    // Points into the static list, so the caller must not free it.
    return found == all.end() ? nullptr : &*found;
}

} // namespace

std::span<const LinuxModelEntry> LinuxModelSet::entries() {
    return entriesWith(takesFullPrecision() ? ParakeetTdtEntry::Weights::fullPrecision
                                            : ParakeetTdtEntry::Weights::int8);
}

bool LinuxModelSet::takesFullPrecision() {
    // The match is exact: unset, empty or "FP32" all give int8.
    return platform::Environment::get(weightsVariable).value_or("") == "fp32";
}

bool LinuxModelSet::isSelected() {
    // Selected by default: unset or any text other than "catalogue" leaves the set on.
    return platform::Environment::get(selectionVariable).value_or("") != "catalogue";
}

const LinuxModelEntry* LinuxModelSet::find(Repo repo) {
    return findIn(entries(), repo);
}

const LinuxModelEntry* LinuxModelSet::findInt8(Repo repo) {
    return findIn(entriesWith(ParakeetTdtEntry::Weights::int8), repo);
}

} // namespace sonqua
