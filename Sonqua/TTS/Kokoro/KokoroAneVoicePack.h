#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// One Kokoro voice: a style table of 510 rows of 256 floats, row r serving utterances of r + 1
// phonemes. Each row holds the timbre vector (values 0-127) and the prosody vector (128-255).
// Raw files are little-endian whatever the host's order.
class KokoroAneVoicePack {
public:
    // The two style vectors of one utterance, 128 values each.
    struct Slice {
        std::vector<float> styleS;
        std::vector<float> styleTimbre;
    };

    // Throws KokoroAneError::invalidVoicePack unless `storage` holds exactly 510 × 256 values.
    explicit KokoroAneVoicePack(std::vector<float> storage);

    // The JSON form: an object whose members "1" to "510" each hold 256 numbers (others ignored).
    // Throws invalidVoicePack naming the first bad row, or the parser's error for malformed JSON.
    static KokoroAneVoicePack loadFromJSON(std::string_view json);
    // The raw form. Throws voicePackMissing when nothing is at `file`, the read's error when it cannot
    // be read, invalidVoicePack naming the file when its size is not 522,240 bytes (not a whole number
    // of values, or another number of rows than the 510 that phoneme counts up to 510 need).
    static KokoroAneVoicePack load(const std::filesystem::path& file);

    // The raw form of the table (522,240 bytes).
    std::string binaryData() const;
    // The row for `phonemeCount` phonemes, the first for counts below 1 and the last beyond 510.
    Slice slice(std::int64_t phonemeCount) const;
    // What a synthesizer checks before any model runs: throws invalidVoicePack, naming the vector, unless
    // each holds a slice's 128 values.
    static void checkSlice(std::span<const float> styleS, std::span<const float> styleTimbre);

    const std::vector<float>& storage() const { return storage_; }

private:
    std::vector<float> storage_;
};

} // namespace sonqua
