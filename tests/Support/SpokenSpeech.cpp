/*
 * Chains two command-line programs through files in the scratch folder: espeak-ng writes a WAV
 * file, sox turns it into headerless 32-bit floats, and those bytes are loaded as samples.
 */
#include "tests/Support/SpokenSpeech.h"

#include <cstring>
#include <string>

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {

namespace {

std::vector<float> spoken(const std::filesystem::path& scratch, const std::string& text, const std::string& voice,
                          int wordsPerMinute, bool trimmed) {
    // The names are fixed, so each call overwrites the files of the one before; calls running at
    // the same time need different scratch folders.
    const std::filesystem::path wav = scratch / "spoken.wav";
    const std::filesystem::path raw = scratch / "spoken.f32";
    std::vector<std::string> sox{"sox", wav.string(), "-r", "16000", "-c", "1", "-e", "floating-point", "-b",
                                 "32", "-t", "raw", raw.string()};
    // The silence effect as given cuts only at the start, so the audio is reversed, cut again and
    // reversed back.
    if (trimmed) {
        // Silence below 0.1% of full scale at both ends goes.
        for (const char* argument : {"silence", "1", "0.001", "0.1%", "reverse", "silence", "1", "0.001", "0.1%",
                                     "reverse"}) {
            sox.emplace_back(argument);
        }
    }
    // sox reads what espeak-ng wrote, so it runs second, and not at all when espeak-ng fails.
    if (!runToSuccess({"espeak-ng", "-v", voice, "-s", std::to_string(wordsPerMinute), "-w", wav.string(), text}) || !runToSuccess(sox)) {
        return {};
    }
    const std::string bytes = readFile(raw);
    // The division drops an incomplete last sample: 10 bytes give 2 floats.
    std::vector<float> samples(bytes.size() / sizeof(float));
    std::memcpy(samples.data(), bytes.data(), samples.size() * sizeof(float));
    return samples;
}

} // namespace

std::vector<float> spokenSamples(const std::filesystem::path& scratch, const std::string& text,
                                 const std::string& voice, int wordsPerMinute) {
    return spoken(scratch, text, voice, wordsPerMinute, false);
}

std::vector<float> spokenSamplesTrimmed(const std::filesystem::path& scratch, const std::string& text,
                                        const std::string& voice, int wordsPerMinute) {
    return spoken(scratch, text, voice, wordsPerMinute, true);
}

bool speechToolsInstalled() { return programInstalled("espeak-ng") && programInstalled("sox"); }

} // namespace tamsel::testing
