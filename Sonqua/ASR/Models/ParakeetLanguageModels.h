/*
 * Gives each model set a type of its own while the work stays in the non-template loader. The
 * static methods add the description built from `Config` and forward their arguments; a loaded set
 * comes back as the base type and is wrapped by the private constructor. Sets of different
 * `Config` are therefore distinct types that cannot be mixed up, though they hold the same
 * members.
 */
#pragma once

#include <filesystem>
#include <optional>

#include "Sonqua/ASR/Models/ParakeetLanguageModelDescription.h"
#include "Sonqua/ASR/Models/ParakeetLanguageModelLoader.h"

namespace sonqua {

// A Parakeet TDT model set published as a repository of its own, one per language or variant,
// described by `Config` (see ParakeetLanguageModelConfig).
template <ParakeetLanguageModelConfig Config> struct ParakeetLanguageModels : ParakeetLanguageModelSet {
    using ParakeetLanguageModelSet::ParakeetLanguageModelSet;

    static platform::ModelConfiguration defaultConfiguration() {
        return ParakeetLanguageModelLoader::defaultConfiguration();
    }
    static std::filesystem::path defaultCacheDirectory() {
        return ParakeetLanguageModelLoader::defaultCacheDirectory(description());
    }
    static bool modelsExist(const std::filesystem::path& folder) {
        return ParakeetLanguageModelLoader::modelsExist(description(), folder);
    }
    // With no folder given, the loader uses the default cache directory. The int8 default does no
    // harm to a set without int8 support, since the loader then takes its one encoder whatever the
    // flag says.
    static std::filesystem::path download(std::optional<std::filesystem::path> to = std::nullopt,
                                          bool useInt8Encoder = true, bool downloadBothEncoders = false,
                                          bool force = false,
                                          const DownloadProgressHandler& progressHandler = {},
                                          const DownloadContext& context = {}) {
        return ParakeetLanguageModelLoader::download(description(), std::move(to), useInt8Encoder,
                                                     downloadBothEncoders, force, progressHandler, context);
    }
    static ParakeetLanguageModels
    load(const std::filesystem::path& from, bool useInt8Encoder = true,
         std::optional<platform::ModelConfiguration> configuration = std::nullopt,
         const DownloadProgressHandler& progressHandler = {}, const DownloadContext& context = {}) {
        return ParakeetLanguageModels(ParakeetLanguageModelLoader::load(
            description(), from, useInt8Encoder, std::move(configuration), progressHandler, context));
    }
    // Never forces and never fetches both encoders.
    static ParakeetLanguageModels
    downloadAndLoad(std::optional<std::filesystem::path> to = std::nullopt, bool useInt8Encoder = true,
                    std::optional<platform::ModelConfiguration> configuration = std::nullopt,
                    const DownloadProgressHandler& progressHandler = {},
                    const DownloadContext& context = {}) {
        // The same precision goes to both steps, so that the encoder asked for here is the one
        // loaded next. The second step is needed because `download` returns a path and keeps no
        // models.
        const auto folder = download(std::move(to), useInt8Encoder, false, false, progressHandler, context);
        return load(folder, useInt8Encoder, std::move(configuration), progressHandler, context);
    }

private:
    // Private, so that a plain set, which does not record its `Config`, cannot be turned into this
    // type from outside.
    explicit ParakeetLanguageModels(ParakeetLanguageModelSet set)
        : ParakeetLanguageModelSet(std::move(set)) {}

    // Built once per `Config` on first use, with thread-safe initialization; the reference stays
    // valid for later calls.
    static const ParakeetLanguageModelDescription& description() {
        static const ParakeetLanguageModelDescription value = ParakeetLanguageModelDescription::of<Config>();
        return value;
    }
};

} // namespace sonqua
