/*
 * Resolves a model to a compiled bundle by trying the cheapest source first: the named bundle,
 * then an earlier compile kept in the folder, then a new compile of the package. A new compile is
 * moved to the path the second step looks at, so the next call stops there. A failed move costs
 * only a warning, because the temporary bundle can still be returned.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronModelBundleLocator.h"

#include <system_error>

#include "Platform/ML/ModelCompiler.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

namespace fs = std::filesystem;

namespace {

// Moves the compiled bundle to `destination`, replacing what is there. Across file systems it is copied
// under a temporary name beside the destination first, so that no half-copied bundle ever sits there.
void moveReplacing(const fs::path& source, const fs::path& destination) {
    std::error_code error;
    // symlink_status looks at the link itself, so a dangling link, which fs::exists in locate()
    // reports as missing, is found and removed too.
    if (fs::exists(fs::symlink_status(destination))) {
        fs::remove_all(destination);
    }
    fs::rename(source, destination, error);
    if (!error) {
        return;
    }
    // Only a move between file systems can be mended by copying; other failures go to locate(),
    // which falls back to the temporary path.
    if (error != std::errc::cross_device_link) {
        throw fs::filesystem_error("Could not move the compiled model", source, destination, error);
    }
    fs::path staging = destination;
    staging += ".partial";
    // Files left by an interrupted copy would make the new copy fail.
    fs::remove_all(staging);
    try {
        fs::copy(source, staging, fs::copy_options::recursive);
        fs::rename(staging, destination);
    } catch (...) {
        // The error_code form keeps a failed cleanup from replacing the exception being rethrown.
        fs::remove_all(staging, error);
        throw;
    }
    // The bundle is in place by now, so a source that cannot be deleted is ignored.
    fs::remove_all(source, error);
}

} // namespace

fs::path NemotronModelBundleLocator::locate(const fs::path& folder, const std::string& compiledName,
                                            const std::string& packageName, const AppLogger& logger) {
    const fs::path compiled = folder / compiledName;
    if (fs::exists(compiled)) {
        return compiled;
    }
    const fs::path package = folder / packageName;
    if (!fs::exists(package)) {
        throw ASRError::processingFailed("Could not find " + compiledName + " or " + packageName + " in " +
                                         folder.string());
    }
    // The same path as `compiled` when that name already ends in .mlmodelc; with any other
    // extension this finds the bundle an earlier call cached.
    const fs::path cached = (folder / compiledName).replace_extension(".mlmodelc");
    if (fs::exists(cached)) {
        return cached;
    }
    logger.info("Compiling " + packageName + " to .mlmodelc (first run only)...");
    // Outside the try block, so that a compile error reaches the caller and is not taken for a
    // failed move.
    const fs::path temporary = platform::ModelCompiler::compile(package);
    try {
        moveReplacing(temporary, cached);
        return cached;
    } catch (const std::exception& error) {
        logger.warning(std::string("Could not cache compiled model next to .mlpackage (") + error.what() +
                       "); using temp path.");
        return temporary;
    }
}

} // namespace sonqua
