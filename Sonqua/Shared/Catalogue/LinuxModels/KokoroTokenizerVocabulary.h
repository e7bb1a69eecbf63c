#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>

namespace sonqua {

// The phoneme alphabet of Kokoro's ONNX export, "tokenizer.json": the member "model" holds "vocab", an
// object from each symbol to its token id, the padding symbol "$" at id 0. It becomes the engine's
// "vocab.json" (the same object without the padding, since id 0 is the boundary the engine writes
// itself). The file is downloaded, so every symbol and id is checked.
struct KokoroTokenizerVocabulary {
    KokoroTokenizerVocabulary() = delete;

    static constexpr std::string_view paddingSymbol = "$";
    // Far above the real file's 3.5 kB: a file this large is not a phoneme alphabet.
    static constexpr std::size_t maxFileBytes = std::size_t{1} << 20;

    // Each symbol (one Unicode scalar) to its id, from 1 to `tokenCount` - 1. Throws
    // KokoroAneError.downloadFailed naming the file for text that is not JSON, a missing "model.vocab"
    // object, a symbol that is not one scalar, an id that is not an integer of that range, an id given
    // twice, or a padding other than "$" at 0; platform::FileError when it cannot be read or is too large.
    static std::map<std::string, std::int32_t> read(const std::filesystem::path& file,
                                                    std::size_t tokenCount);
    // read(), then "vocab.json" written whole to `destination` (replacing it), so a failed conversion
    // leaves nothing there.
    static void convert(const std::filesystem::path& file, std::size_t tokenCount,
                        const std::filesystem::path& destination);
};

} // namespace sonqua
