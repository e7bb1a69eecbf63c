/*
 * Runs the harness program with the caller's arguments after its path, picks the outcomes out of
 * the JSON states it prints, and writes the sound file that stands in for its microphone.
 */
#include "tests/Desktop/X11/HarnessProcess.h"

#include <cmath>

#include "Audio/Files/WavWriter.h"

namespace tamsel::testing {
namespace {

std::vector<std::string> harnessCommand(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{DICTATION_HARNESS};
    command.insert(command.end(), arguments.begin(), arguments.end());
    return command;
}

} // namespace

HarnessProcess::HarnessProcess(const std::vector<std::string>& arguments)
    : PipedProcess(harnessCommand(arguments)) {}

nlohmann::json HarnessProcess::nextOutcome(std::chrono::milliseconds patience) {
    // The bound ends the search even if listening levels never stop coming.
    for (int lines = 0; lines < 1000; ++lines) {
        const std::string printed = line(patience);
        if (printed.empty()) {
            return nullptr;
        }
        // Without exceptions, a line that is not JSON becomes a discarded value. It holds no
        // "listening", so it is returned and fails the caller's comparison.
        nlohmann::json state = nlohmann::json::parse(printed, nullptr, false);
        if (!state.contains("listening")) {
            return state;
        }
    }
    return nullptr;
}

void writeTone(const std::filesystem::path& file, double seconds) {
    WavWriter writer(file);
    // Three seconds make 48000 samples.
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000));
    for (std::size_t index = 0; index < samples.size(); ++index) {
        samples[index] = 0.2f * std::sin(2.0f * 3.14159265f * 440.0f * static_cast<float>(index) / 16000.0f);
    }
    writer.append(samples);
    writer.finish();
}

} // namespace tamsel::testing
