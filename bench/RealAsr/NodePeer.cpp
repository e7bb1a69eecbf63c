/*
 * Runs a node child process over one samples file and turns each line it prints into a timed run.
 * The constructor passes the graphs' folder, the samples, three thread counts and the number of
 * runs as arguments, so next() only has to read. When node_modules was not fetched, process_ stays
 * null; next() relies on started() to cover that before it touches the process.
 */
#include "bench/RealAsr/NodePeer.h"

#include <chrono>
#include <cstdlib>

#include "Platform/ML/ModelManifest.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/PipedProcess.h"

namespace tamsel::bench {

NodePeer::NodePeer(const std::filesystem::path& modelFolder, const std::filesystem::path& samples, int runs) {
    const std::optional<std::filesystem::path> nodeModules = testing::fetchedOnnxFixture("node_modules");
    if (!nodeModules) {
        return;
    }
    process_ = std::make_unique<testing::PipedProcess>(std::vector<std::string>{
        "node", PARAKEET_NODE_PEER_SCRIPT, nodeModules->string(),
        RealRecognizer::peerFolder(modelFolder, RealSpeech::scratch()).string(), samples.string(),
        std::to_string(bundleThreads(modelFolder, "Preprocessor.mlmodelc")),
        std::to_string(bundleThreads(modelFolder, "Encoder.mlmodelc")),
        std::to_string(bundleThreads(modelFolder, "JointDecisionv3.mlmodelc")), std::to_string(runs)});
}

NodePeer::~NodePeer() = default;

bool NodePeer::started() const {
    return process_ && process_->started();
}

std::optional<NodePeer::Run> NodePeer::next() {
    if (!started()) {
        return std::nullopt;
    }
    // A run of a long recording on a busy machine may take minutes.
    const std::string line = process_->line(std::chrono::minutes(10));
    // A line is three numbers in nanoseconds and then the text, parted by single spaces:
    // "2000000000 1500000000 6000000000 hello there" gives 2 s, 1.5 s, 6 s and "hello there".
    char* end = nullptr;
    const double nanoseconds = std::strtod(line.c_str(), &end);
    // strtod leaves `end` at the start when it finds no number, so an empty line ends here too.
    if (end == line.c_str() || *end != ' ') {
        return std::nullopt;
    }
    const char* encoder = end + 1;
    const double encoderNanoseconds = std::strtod(encoder, &end);
    if (end == encoder || *end != ' ') {
        return std::nullopt;
    }
    const char* cpu = end + 1;
    const double cpuNanoseconds = std::strtod(cpu, &end);
    if (end == cpu) {
        return std::nullopt;
    }
    // A line that stops after the third number is still a run, with empty text.
    return Run{nanoseconds * 1e-9, encoderNanoseconds * 1e-9, cpuNanoseconds * 1e-9,
               *end == ' ' ? std::string(end + 1) : std::string()};
}

int NodePeer::bundleThreads(const std::filesystem::path& modelFolder, const std::string& bundleName) {
    const platform::ModelManifest manifest = platform::ModelManifest::readBundle(modelFolder / bundleName);
    // A manifest without an onnx part, or one that sets no threads, counts as one thread.
    return manifest.onnx ? manifest.onnx->threads.value_or(1) : 1;
}

} // namespace tamsel::bench
