/*
 * Provides the model folder in the forms the benchmarks need: loaded as a recognizer, counted in
 * bytes, laid out for the peers, or remade with another thread count. folder() finds it once, and
 * the other methods take a folder as an argument, so they can also be given one made by
 * withThreads(). Ask unavailable() before using folder(), which may hold nothing.
 */
#include "bench/RealAsr/RealRecognizer.h"

#include "Platform/ML/ModelConfiguration.h"
#include "Platform/ML/ModelManifest.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "tests/Support/OnnxAsrPeer.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/SpokenSpeech.h"

namespace tamsel::bench {

namespace fs = std::filesystem;

namespace {

// The bundles of the model folder and the graph each of them runs.
constexpr std::pair<const char*, const char*> graphs[] = {
    {"Preprocessor.mlmodelc", "nemo128.onnx"},
    {"Encoder.mlmodelc", "encoder-model.int8.onnx"},
    {"JointDecisionv3.mlmodelc", "decoder_joint-model.int8.onnx"},
};

} // namespace

const std::optional<fs::path>& RealRecognizer::folder() {
    // The first call does the work; later calls get the same answer, a failure included.
    static const std::optional<fs::path> made = tamsel::testing::realParakeetV3();
    return made;
}

std::unique_ptr<sonqua::AsrManager> RealRecognizer::load(const fs::path& folder, std::int64_t windowsAtOnce,
                                                         std::optional<int> threads) {
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    configuration.threadCount = threads;
    sonqua::ASRConfig config = sonqua::ASRConfig::defaultConfig();
    config.parallelChunkConcurrency = windowsAtOnce;
    return std::make_unique<sonqua::AsrManager>(
        config, sonqua::AsrModelsLoader::loadLocal(folder, sonqua::AsrModelVersion::v3, configuration));
}

std::uintmax_t RealRecognizer::modelBytes(const fs::path& folder) {
    std::uintmax_t bytes = 0;
    for (const auto& [bundle, graph] : graphs) {
        // file_size throws when a graph is missing, so an incomplete folder never gives too small
        // a sum.
        bytes += fs::file_size(folder / bundle / graph);
    }
    return bytes;
}

fs::path RealRecognizer::peerFolder(const fs::path& folder, const fs::path& scratch) {
    return testing::OnnxAsrPeer::recognizerFolder(folder, scratch);
}

fs::path RealRecognizer::withThreads(const fs::path& folder, int threads, const fs::path& scratch) {
    const fs::path made = scratch / ("threads-" + std::to_string(threads)) / folder.filename();
    // create_symlink throws on a name that exists, so what an earlier call left has to go first.
    fs::remove_all(made);
    fs::create_directories(made);
    for (const auto& entry : fs::directory_iterator(folder)) {
        const fs::path to = made / entry.path().filename();
        if (!entry.is_directory()) {
            // A relative target would be resolved from the link's own folder, hence the absolute
            // path.
            fs::create_symlink(fs::absolute(entry.path()), to);
            continue;
        }
        platform::ModelManifest manifest = platform::ModelManifest::readBundle(entry.path());
        if (manifest.onnx) {
            manifest.onnx->threads = threads;
        }
        // Written before the files are linked: the loop below skips names that exist and so keeps
        // this manifest. In the other order, the write could reach the source's manifest through a
        // hard link.
        manifest.writeBundle(to);
        // Linked hard: a bundle's graph must lie inside it, and a symbolic link leads out of it.
        for (const auto& file : fs::directory_iterator(entry.path())) {
            const fs::path graph = to / file.path().filename();
            if (!fs::exists(graph)) {
                std::error_code linked;
                // Hard links cannot cross file systems, as when the scratch folder is on another
                // disk than the model; the file is then copied.
                fs::create_hard_link(file.path(), graph, linked);
                if (linked) {
                    fs::copy_file(file.path(), graph);
                }
            }
        }
    }
    return made;
}

std::optional<std::string> RealRecognizer::unavailable() {
    if (!tamsel::testing::speechToolsInstalled()) {
        return "espeak-ng and sox are not installed";
    }
    // Asked after the tools, so that no model is fetched on a machine that cannot make speech.
    if (!folder()) {
        return std::string(tamsel::testing::realParakeetV3Repository) + " is not reachable from this machine";
    }
    return std::nullopt;
}

} // namespace tamsel::bench
