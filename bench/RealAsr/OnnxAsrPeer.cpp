/*
 * Keeps one Python child process that recognizes recordings on request. The constructor starts it
 * and waits for its "ready" line; from then on recognize() writes the samples to a file, sends the
 * file's path as a line and reads one line back. A failure in the constructor is recorded in
 * unavailable_, which recognize() checks first because process_ may be null.
 */
#include "bench/RealAsr/OnnxAsrPeer.h"

#include <chrono>
#include <cstdlib>

#include "Platform/Foundation/StandardDirectories.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Support/PipedProcess.h"

namespace tamsel::bench {

namespace fs = std::filesystem;

namespace {

// Where scripts/install-asr-peer puts it, unless TAMSEL_ONNX_ASR_PYTHON names another.
fs::path peerPython() {
    // A variable set to the empty string counts as unset, here and for the cache folder below.
    if (const char* named = std::getenv("TAMSEL_ONNX_ASR_PYTHON"); named != nullptr && *named != '\0') {
        return named;
    }
    const char* cache = std::getenv("TAMSEL_DEPS_CACHE");
    const fs::path folder = cache != nullptr && *cache != '\0'
                                ? fs::path(cache)
                                : platform::StandardDirectories::caches() / "tamsel-voice";
    return folder / "onnx-asr-0.12.0" / "bin" / "python";
}

} // namespace

// The thread count is part of the samples file's name, which keeps peers of different counts apart
// in the one scratch folder: 4 threads use onnx-asr-4.f32.
OnnxAsrPeer::OnnxAsrPeer(const fs::path& exportFolder, int threads, const std::string& kind)
    : samplesFile_(RealSpeech::scratch() / ("onnx-asr-" + std::to_string(threads) + ".f32")) {
    const fs::path python = peerPython();
    if (!fs::exists(python)) {
        unavailable_ = "onnx-asr is not installed: run scripts/install-deps";
        return;
    }
    process_ = std::make_unique<testing::PipedProcess>(std::vector<std::string>{
        python.string(), ONNX_ASR_PEER_SCRIPT, exportFolder.string(), std::to_string(threads), kind});
    // Loading the graphs takes seconds, longer on a busy machine.
    if (!process_->started() || process_->line(std::chrono::minutes(3)) != "ready") {
        unavailable_ = "onnx-asr did not load the model folder";
    }
}

OnnxAsrPeer::~OnnxAsrPeer() = default;

std::optional<OnnxAsrPeer::Run> OnnxAsrPeer::recognize(const std::vector<float>& samples) {
    if (unavailable_) {
        return std::nullopt;
    }
    // The file has to be complete before its path is sent, since the child may open it as soon as
    // the line arrives.
    RealSpeech::write(samples, samplesFile_);
    process_->writeLine(samplesFile_.string());
    const std::string line = process_->line(std::chrono::minutes(10));
    char* end = nullptr;
    const double nanoseconds = std::strtod(line.c_str(), &end);
    if (end == line.c_str()) {
        return std::nullopt;
    }
    // "1500000000 hello" gives 1.5 s and "hello"; a number alone is a run with empty text.
    return Run{nanoseconds * 1e-9, *end == ' ' ? std::string(end + 1) : std::string()};
}

} // namespace tamsel::bench
