#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace tamsel::bench {

// Speech the real recognizer's benchmarks run on: espeak-ng paragraphs, resampled to 16 kHz by sox and
// joined with short pauses, made once per program in its scratch folder.
class RealSpeech {
public:
    // The program's scratch folder, removed when it ends.
    static const std::filesystem::path& scratch();
    // Paragraphs, each followed by 0.9 s of silence, up to `seconds`, then silence to exactly `seconds`.
    // Empty when espeak-ng or sox cannot run.
    static std::vector<float> paragraphs(const std::filesystem::path& scratch, double seconds);
    // `seconds` of speech: 0.3 s of silence, then the paragraphs one after the other with short pauses, cut
    // where the time is up, as a dictation of that length is. Empty when espeak-ng or sox cannot run.
    static std::vector<float> speech(const std::filesystem::path& scratch, double seconds);
    // One sentence of about five seconds, with 0.3 s of silence before and after it, as a dictation is
    // cut.
    static std::vector<float> utterance(const std::filesystem::path& scratch);
    // `sentence` spoken, cut the same way.
    static std::vector<float> utterance(const std::filesystem::path& scratch, const std::string& sentence);

    // Writes samples as raw float32, the form the node peer reads.
    static void write(const std::vector<float>& samples, const std::filesystem::path& file);
    static std::vector<float> read(const std::filesystem::path& file);
};

} // namespace tamsel::bench
