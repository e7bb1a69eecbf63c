#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::testing {

class PipedProcess;

// tests/Support/onnx-asr-peer.py in the virtual environment scripts/install-asr-peer makes (or the Python
// TAMSEL_ONNX_ASR_PYTHON names): onnx-asr 0.12.0 with onnxruntime 1.30.0 recognizing with the graphs of an
// export's folder as onnx-asr reads it, every graph on `threads` threads, one recording at a time, so that a
// test or benchmark sets its text beside ours.
class OnnxAsrPeer {
public:
    struct Run {
        double seconds = 0;
        std::string text;
    };

    // onnx-asr's names of the two kinds of model the tests and benchmarks run.
    static constexpr const char* recognizer = "nemo-parakeet-tdt-0.6b-v3";
    static constexpr const char* keywordModel = "nemo-conformer-ctc";

    // `scratch` holds the samples handed to the peer.
    OnnxAsrPeer(const std::filesystem::path& exportFolder, int threads, const std::filesystem::path& scratch,
                const std::string& kind = recognizer);
    ~OnnxAsrPeer();
    OnnxAsrPeer(const OnnxAsrPeer&) = delete;
    OnnxAsrPeer& operator=(const OnnxAsrPeer&) = delete;

    // A folder in `scratch` holding the recognizer's graphs of the package's model folder `modelFolder`,
    // vocab.txt and config.json side by side, as the peers read them.
    static std::filesystem::path recognizerFolder(const std::filesystem::path& modelFolder,
                                                  const std::filesystem::path& scratch);

    // Why it cannot run (not installed, did not load), or nothing once it is ready.
    const std::optional<std::string>& unavailable() const { return unavailable_; }
    // One recognition of the samples, timed by the peer from the samples in memory to the text; nothing
    // when it stopped.
    std::optional<Run> recognize(const std::vector<float>& samples);
    // The peer process's peak resident memory so far, in bytes; nothing when it stopped.
    std::optional<std::uint64_t> peakResidentBytes();

private:
    std::unique_ptr<PipedProcess> process_;
    std::optional<std::string> unavailable_;
    std::filesystem::path samplesFile_;
};

} // namespace tamsel::testing
