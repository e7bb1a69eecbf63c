#pragma once

#include <span>

#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"
#include "Sonqua/Shared/Repo.h"

namespace sonqua {

// The models the package runs on Linux: ONNX exports of the catalogue's networks from the public model
// hub, in place of the catalogue's Core ML repositories, which no Linux runtime loads. A repository
// without an entry is fetched from the catalogue as it stands.
struct LinuxModelSet {
    LinuxModelSet() = delete;

    // The environment variable that, set to "catalogue", fetches every repository from the catalogue
    // (a hub serving the Core ML layout, as test hubs do). Read on every call.
    static constexpr const char* selectionVariable = "SONQUA_MODEL_SET";
    // The environment variable that, set to "fp32", takes the TDT recognizers' full-precision encoder and
    // decoder-joint graphs (about 2.5 GB) in place of the int8 ones the CPU runs by default. Read on every
    // call; a folder holding the int8 graphs fetches the full-precision ones beside them.
    static constexpr const char* weightsVariable = "SONQUA_PARAKEET_WEIGHTS";

    // Every entry, in the catalogue's order, with the weights `weightsVariable` chooses.
    static std::span<const LinuxModelEntry> entries();
    // The entry that stands in for `repo`, when it has one and the set is selected.
    static const LinuxModelEntry* find(Repo repo);
    // The same with the recognizers' int8 graphs, whatever `weightsVariable` chooses.
    static const LinuxModelEntry* findInt8(Repo repo);
    static bool isSelected();
    static bool takesFullPrecision();
};

} // namespace sonqua
