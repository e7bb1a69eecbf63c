/*
 * Runs a Python recognizer as a child process and talks to it in lines over its pipes. The
 * constructor starts it and waits for "ready"; after that a request is one line, either the path
 * of a samples file or "peak", and the answer is one line read back under a time limit. A failed
 * start is kept as a reason text, which makes later requests return nothing without touching the
 * process.
 */
#include "tests/Support/OnnxAsrPeer.h"

#include <chrono>
#include <cstdlib>
#include <fstream>

#include "tests/Support/PipedProcess.h"

namespace tamsel::testing {

namespace fs = std::filesystem;

namespace {

// Where scripts/install-asr-peer puts it, unless TAMSEL_ONNX_ASR_PYTHON names another.
fs::path peerPython() {
    // A variable that is set but empty counts as unset.
    if (const char* named = std::getenv("TAMSEL_ONNX_ASR_PYTHON"); named != nullptr && *named != '\0') {
        return named;
    }
    return ONNX_ASR_PYTHON;
}

// The bundles of the recognizer's model folder and the graph each of them runs.
constexpr std::pair<const char*, const char*> recognizerGraphs[] = {
    {"Preprocessor.mlmodelc", "nemo128.onnx"},
    {"Encoder.mlmodelc", "encoder-model.int8.onnx"},
    {"JointDecisionv3.mlmodelc", "decoder_joint-model.int8.onnx"},
};

} // namespace

// The thread count is part of the samples file's name, so peers with different counts can share
// one scratch folder.
OnnxAsrPeer::OnnxAsrPeer(const fs::path& exportFolder, int threads, const fs::path& scratch,
                         const std::string& kind)
    : samplesFile_(scratch / ("onnx-asr-" + std::to_string(threads) + ".f32")) {
    const fs::path python = peerPython();
    if (!fs::exists(python)) {
        unavailable_ = "onnx-asr is not installed: run scripts/install-deps";
        return;
    }
    process_ = std::make_unique<PipedProcess>(std::vector<std::string>{
        python.string(), ONNX_ASR_PEER_SCRIPT, exportFolder.string(), std::to_string(threads), kind});
    // Loading the graphs takes seconds, longer on a busy machine.
    if (!process_->started() || process_->line(std::chrono::minutes(3)) != "ready") {
        unavailable_ = "onnx-asr did not load the model folder";
    }
}

OnnxAsrPeer::~OnnxAsrPeer() = default;

// Links the graphs instead of copying them. Targets are made absolute because a relative link
// would be resolved from the peer folder, not from the working directory.
fs::path OnnxAsrPeer::recognizerFolder(const fs::path& modelFolder, const fs::path& scratch) {
    const fs::path peer = scratch / "peer-graphs";
    fs::create_directories(peer);
    for (const auto& [bundle, graph] : recognizerGraphs) {
        // A link cannot be created over an existing name, so one left by an earlier call goes
        // first; this removes the link and not the graph behind it.
        fs::remove(peer / graph);
        fs::create_symlink(fs::absolute(modelFolder / bundle / graph), peer / graph);
    }
    for (const char* file : {"vocab.txt", "config.json"}) {
        fs::remove(peer / file);
        fs::create_symlink(fs::absolute(modelFolder / file), peer / file);
    }
    return peer;
}

std::optional<OnnxAsrPeer::Run> OnnxAsrPeer::recognize(const std::vector<float>& samples) {
    if (unavailable_) {
        return std::nullopt;
    }
    {
        // The inner scope closes the stream, so the samples are fully written before the peer is
        // told the path.
        std::ofstream out(samplesFile_, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(samples.data()),
                  static_cast<std::streamsize>(samples.size() * sizeof(float)));
    }
    process_->writeLine(samplesFile_.string());
    const std::string line = process_->line(std::chrono::minutes(10));
    char* end = nullptr;
    const double nanoseconds = std::strtod(line.c_str(), &end);
    // No number at the start, as with the empty line that a timeout or a closed pipe gives, means
    // no result.
    if (end == line.c_str()) {
        return std::nullopt;
    }
    // An answer of "1500000000 hello there" becomes 1.5 seconds and "hello there"; a number alone
    // gives an empty text.
    return Run{nanoseconds * 1e-9, *end == ' ' ? std::string(end + 1) : std::string()};
}

std::optional<std::uint64_t> OnnxAsrPeer::peakResidentBytes() {
    if (unavailable_) {
        return std::nullopt;
    }
    process_->writeLine("peak");
    const std::string line = process_->line(std::chrono::minutes(1));
    char* end = nullptr;
    const unsigned long long bytes = std::strtoull(line.c_str(), &end, 10);
    if (end == line.c_str()) {
        return std::nullopt;
    }
    return bytes;
}

} // namespace tamsel::testing
