#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// What serves each of the catalogue's repositories on this machine, chosen in this one place: the export
// of the Linux model set that stands in for it where that set is selected, and otherwise the catalogue's
// own repository. Callers ask their question here and carry no branch on which set runs.
struct ModelSet {
    ModelSet() = delete;

    // The export that serves `repo`; null where the catalogue's repository is fetched as it stands.
    static const LinuxModelEntry* exportFor(Repo repo);
    // Whether `repo` has a model that runs here: every repository where the catalogue is served, only
    // those with an export where the Linux set is.
    static bool runsHere(Repo repo);
    // The hub repository, "owner/name", that `repo`'s files come from.
    static std::string hubRepository(Repo repo);
    // The published bytes of everything `repo`'s export fetches; 0 where any of its sizes is not known or
    // the catalogue serves it.
    static std::int64_t publishedBytes(Repo repo);
    // The model that serves `repo` as its export's credit names it ("Parakeet TDT 0.6B v3 by NVIDIA");
    // none where the catalogue serves it.
    static std::optional<std::string> exportedModelName(Repo repo);
    // Whether `repo` is served by an export whose full-precision graphs the weights setting asks for.
    static bool takesFullPrecision(Repo repo);
    // The export that serves `repo` with its int8 graphs whatever the weights setting asks: what runs
    // where the full-precision ones cannot be had. Null where no export serves `repo`.
    static const LinuxModelEntry* int8ExportFor(Repo repo);
};

} // namespace sonqua
