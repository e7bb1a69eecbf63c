#pragma once

#include <filesystem>

namespace platform {

// The compile step for source models. A source model carries the same description as a
// compiled bundle: a "*.mlpackage" folder holds it as "tamsel-model.json" (with any data
// files beside it), a "*.mlmodel" file is the description itself. Compiling validates the
// description and writes a "<name>.mlmodelc" bundle into a new folder under the temporary
// directory, copying the package's other regular files (symbolic links are skipped).
struct ModelCompiler {
    // Returns the compiled bundle's location. Throws ModelError.
    static std::filesystem::path compile(const std::filesystem::path& source);
};

} // namespace platform
