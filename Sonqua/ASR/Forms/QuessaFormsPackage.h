#pragma once

#include <filesystem>
#include <optional>

namespace sonqua {

// A forms model package made ready for compiling. A package that holds symbolic links is compiled
// from a copy with every link resolved, so the compiler never follows a link out of it.
struct QuessaFormsPackage {
    std::filesystem::path url;
    // The folder to delete once compiled; none when the package is used in place.
    std::optional<std::filesystem::path> temporaryDirectory;

    // The package with its own links resolved, in place when nothing inside it is a link; otherwise a
    // copy in a new folder of the temporary directory that only the user may open (the links may point
    // at any file). Throws QuessaFormsError.invalidModel "Package contains a symbolic-link cycle" when
    // the copy would enter a folder already on its way, and the file system's errors; the new folder
    // is removed again on every failure.
    static QuessaFormsPackage prepare(const std::filesystem::path& package);
};

} // namespace sonqua
