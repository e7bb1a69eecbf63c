/*
 * Turns a source model into a bundle inside a new, randomly named temporary folder. The
 * description is decoded before anything is created, so an invalid source leaves nothing on disk.
 * A package's files are copied next, and the manifest is written last.
 */
#include "Platform/ML/ModelCompiler.h"

#include <system_error>

#include <fmt/format.h>

#include "Platform/Foundation/StandardDirectories.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/ML/ModelError.h"
#include "Platform/ML/ModelManifest.h"

namespace platform {

namespace fs = std::filesystem;

fs::path ModelCompiler::compile(const fs::path& source) {
    std::error_code error;
    const bool isPackage = fs::is_directory(source, error);
    if (!isPackage && !fs::is_regular_file(source, error)) {
        throw ModelError::compileFailed(source, "there is no source model there");
    }

    const fs::path descriptionFile = isPackage ? source / ModelManifest::descriptionFileName : source;
    ModelManifest manifest;
    try {
        manifest = ModelManifest::readDescriptionFile(descriptionFile, source);
    } catch (const ModelError& invalid) {
        throw ModelError::compileFailed(source, invalid.description());
    }

    const fs::path folder =
        StandardDirectories::temporary() / ("tamsel-compiled-" + UUID::random().uuidString());
    // "Net.mlpackage" gives "Net.mlmodelc"; a path that ends in a separator has an empty file name
    // and gives "model.mlmodelc".
    fs::path stem = source.filename().stem();
    if (stem.empty()) {
        stem = "model";
    }
    const fs::path bundle = folder / (stem.string() + ".mlmodelc");
    fs::create_directories(bundle, error);
    if (error) {
        throw ModelError::compileFailed(
            source, fmt::format("cannot create {}: {}", bundle.string(), error.message()));
    }
    if (isPackage) {
        fs::copy(source, bundle, fs::copy_options::recursive | fs::copy_options::skip_symlinks, error);
        if (error) {
            // Saved first, because remove_all reuses the same error object and would overwrite the
            // message.
            const std::string reason = error.message();
            fs::remove_all(folder, error);
            throw ModelError::compileFailed(source, fmt::format("cannot copy the package: {}", reason));
        }
    }
    try {
        // Must follow the copy, so that the newly encoded description takes the place of the one
        // the package brought along.
        manifest.writeBundle(bundle);
    } catch (const Error& failure) {
        fs::remove_all(folder, error);
        throw ModelError::compileFailed(source, failure.description());
    }
    return bundle;
}

} // namespace platform
