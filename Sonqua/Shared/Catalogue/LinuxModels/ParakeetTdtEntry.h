#pragma once

#include "Sonqua/Shared/Catalogue/LinuxModelEntry.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/ParakeetTdtExport.h"

namespace sonqua {

// A TDT export as a Linux model set entry: its files fetched into the bundles they run in, the decoder
// bundle described without a graph, and vocab.txt made into the package's vocabulary file after the
// download.
struct ParakeetTdtEntry {
    ParakeetTdtEntry() = delete;

    // The int8 encoder and decoder-joint graphs run on the CPU by default; the full-precision ones are
    // about four times the size.
    enum class Weights { int8, fullPrecision };

    static LinuxModelEntry make(const ParakeetTdtExport::Export& model, Weights weights);
};

} // namespace sonqua
