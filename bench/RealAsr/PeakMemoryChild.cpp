/*
 * Measures memory by running this same executable again and parsing what the copy prints.
 * measure() builds the arguments, runIfAsked() recognizes them in the copy, and runCase() does the
 * work, reads /proc/self/status and prints the figures. The order of the arguments and the wording
 * of the printed lines are a contract between the two sides, so they must change together. A
 * program that calls measure() must call runIfAsked() early in its main.
 */
#include "bench/RealAsr/PeakMemoryChild.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>
#include <vector>

#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Support/ChildProcess.h"

namespace tamsel::bench {

namespace fs = std::filesystem;

namespace {

constexpr const char* caseArgument = "--peak-memory-case";

// A "VmHWM:"-style line of /proc/self/status, in bytes.
std::uint64_t statusBytes(const std::string& key) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        // The colon keeps a key from matching a longer name that begins with it.
        if (line.rfind(key + ":", 0) == 0) {
            // The kernel gives these values in kB: "VmRSS: 2048 kB" becomes 2097152. stoull skips
            // the blanks before the number and stops at the unit.
            return std::stoull(line.substr(key.size() + 1)) * 1024;
        }
    }
    return 0;
}

// Starts the kernel's high-water mark afresh from what is resident now.
void resetPeak() {
    // The stream is a temporary, so it is flushed and closed by the end of this statement, before
    // the measured passes begin.
    std::ofstream("/proc/self/clear_refs") << "5";
}

int runCase(const fs::path& folder, const std::string& samplesFile, int passes, const std::string& earlierFile) {
    const auto manager = RealRecognizer::load(folder);
    if (!earlierFile.empty()) {
        sonqua::TdtDecoderState decoderState = sonqua::TdtDecoderState::make(2);
        sonqua::AsrTranscription::transcribe(*manager, RealSpeech::read(earlierFile), decoderState);
        // Printed before the reset, after which VmHWM no longer tells of the earlier pass.
        std::printf("earlier peak %llu after %llu\n", static_cast<unsigned long long>(statusBytes("VmHWM")),
                    static_cast<unsigned long long>(statusBytes("VmRSS")));
        resetPeak();
    }
    if (!samplesFile.empty()) {
        const std::vector<float> samples = RealSpeech::read(samplesFile);
        std::string text;
        for (int pass = 0; pass < passes; ++pass) {
            // A new decoder state for each pass, while the loaded recognizer is shared by all of
            // them.
            sonqua::TdtDecoderState decoderState = sonqua::TdtDecoderState::make(2);
            text = sonqua::AsrTranscription::transcribe(*manager, samples, decoderState).text;
        }
        // measure() takes the text from the output ahead of the peak line, so this line must come
        // first.
        std::printf("text %s\n", text.c_str());
    }
    std::printf("peak %llu after %llu\n", static_cast<unsigned long long>(statusBytes("VmHWM")),
                static_cast<unsigned long long>(statusBytes("VmRSS")));
    return 0;
}

} // namespace

std::optional<PeakMemoryChild::Peak> PeakMemoryChild::measure(const fs::path& modelFolder,
                                                              const std::optional<fs::path>& samples,
                                                              int passes, std::string& failure,
                                                              const std::optional<fs::path>& earlier) {
    // An absent file is passed as an empty string, so the copy gets five arguments in every case.
    // With the program's name that makes the argc of 6 that runIfAsked() requires.
    const testing::ProcessResult result =
        testing::runProcess(fs::read_symlink("/proc/self/exe"),
                            {caseArgument, modelFolder.string(), samples ? samples->string() : std::string(),
                             std::to_string(passes), earlier ? earlier->string() : std::string()},
                            {});
    Peak peak;
    unsigned long long resident = 0;
    unsigned long long after = 0;
    // Searched from the end, because "peak " also occurs in the "earlier peak" line and may occur
    // in the recognized text.
    const std::size_t line = result.output.rfind("peak ");
    if (result.status != 0 || line == std::string::npos ||
        std::sscanf(result.output.c_str() + line, "peak %llu after %llu", &resident, &after) != 2) {
        failure = "the measuring process failed: " + result.error.substr(0, 2000);
        return std::nullopt;
    }
    peak.residentBytes = resident;
    peak.residentAfterBytes = after;
    unsigned long long earlierPeak = 0;
    unsigned long long afterEarlier = 0;
    if (const std::size_t at = result.output.find("earlier peak ");
        at != std::string::npos &&
        std::sscanf(result.output.c_str() + at, "earlier peak %llu after %llu", &earlierPeak, &afterEarlier) == 2) {
        peak.residentAfterEarlierBytes = afterEarlier;
    }
    if (const std::size_t text = result.output.rfind("text ", line); text != std::string::npos) {
        peak.text = result.output.substr(text + 5, line - text - 5);
    }
    return peak;
}

std::optional<int> PeakMemoryChild::runIfAsked(int argc, char** argv) {
    // Other arguments give nothing, and the caller goes on as the ordinary program.
    if (argc != 6 || std::strcmp(argv[1], caseArgument) != 0) {
        return std::nullopt;
    }
    // An exception, such as a model that does not load, becomes status 1 with its message on
    // stderr; measure() reports any status but 0 as a failure.
    try {
        return runCase(argv[2], argv[3], std::stoi(argv[4]), argv[5]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
}

} // namespace tamsel::bench
