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
    // for the windows a long recording decodes at once and, when given, the threads of every graph.
    static std::unique_ptr<sonqua::AsrManager>
    load(const std::filesystem::path& folder,
         std::int64_t windowsAtOnce = sonqua::ASRConfig::defaultConfig().parallelChunkConcurrency,
         std::optional<int> threads = std::nullopt);
    // A model folder beside `scratch` with the graphs of `folder` whose bundles give every graph `threads`
    // threads: the app's engine, which loads a folder as it stands, then runs on them.
    static std::filesystem::path withThreads(const std::filesystem::path& folder, int threads,
                                             const std::filesystem::path& scratch);
    // The bytes of the graph files the recognizer loads.
    static std::uintmax_t modelBytes(const std::filesystem::path& folder);
    // A folder beside `scratch` holding the same graphs, vocab.txt and config.json side by side, as the
    // peers read them.
    static std::filesystem::path peerFolder(const std::filesystem::path& folder,
                                            const std::filesystem::path& scratch);
    // Why the benchmarks of real speech cannot run here, or nothing when they can.
    static std::optional<std::string> unavailable();
};

} // namespace tamsel::bench
