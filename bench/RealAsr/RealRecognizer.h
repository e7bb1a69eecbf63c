#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "Sonqua/ASR/Manager/AsrManager.h"

namespace tamsel::bench {

// The real Parakeet TDT v3 recognizer (int8), as the package loads it from its model folder.
class RealRecognizer {
public:
    // The model folder, fetched or made once per program; nothing after the one "skipped: ..." line when
    // the hub serves neither the export nor its weights.
    static const std::optional<std::filesystem::path>& folder();
    // A recognizer loaded from folder() on the CPU, as the app loads it, with the default configuration but
    // for the windows a long recording decodes at once.
    static std::unique_ptr<sonqua::AsrManager>
    load(const std::filesystem::path& folder,
         std::int64_t windowsAtOnce = sonqua::ASRConfig::defaultConfig().parallelChunkConcurrency);
    // The bytes of the graph files the recognizer loads.
    static std::uintmax_t modelBytes(const std::filesystem::path& folder);
    // A folder beside `scratch` holding the same graphs and vocab.txt side by side, as the node peer
    // reads them.
    static std::filesystem::path peerFolder(const std::filesystem::path& folder,
                                            const std::filesystem::path& scratch);
    // Why the benchmarks of real speech cannot run here, or nothing when they can.
    static std::optional<std::string> unavailable();
};

} // namespace tamsel::bench
