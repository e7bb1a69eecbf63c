#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sonqua {

// The Kokoro acoustic model's phoneme alphabet: one symbol (one character) to its token id. Id 0 is the
// boundary written at both ends of every encoding. Immutable; any thread may encode.
class KokoroAneVocab {
public:
    using Map = std::unordered_map<std::string, std::int32_t>;

    explicit KokoroAneVocab(Map map) : map_(std::move(map)) {}

    // "vocab.json": one top-level object of symbol to id. Members whose key is not exactly one
    // character or whose value is no integral number are skipped. Throws KokoroAneError vocabMissing
    // for an absent file, vocabParseFailed for text that is not JSON, for another top level ("expected
    // top-level JSON object") and for an id outside 32 bits (naming the key), and platform::FileError
    // when the file cannot be read.
    static KokoroAneVocab load(const std::filesystem::path& file);

    // 0, the id of each scalar found in the map (the others dropped), 0. Throws KokoroAneError
    // phonemeSequenceTooLong for more than 510 scalars, counted before any is dropped.
    std::vector<std::int32_t> encode(std::string_view phonemes) const;
    // Unicode scalars: the measure of the encoding's limit.
    static std::size_t phonemeLength(std::string_view phonemes);

    const Map& map() const { return map_; }

private:
    Map map_;
};

} // namespace sonqua
