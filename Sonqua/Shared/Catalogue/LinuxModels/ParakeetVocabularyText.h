#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>

#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// The vocabulary of the Parakeet exports, "vocab.txt": one line "<piece> <id>" per token, the blank "<blk>"
// the last id. It becomes the package's vocabulary file (a JSON array, the piece of id i at position i,
// the blank left out as the Parts' files leave it out). The file is downloaded, so every id is checked.
struct ParakeetVocabularyText {
    ParakeetVocabularyText() = delete;

    static constexpr std::string_view blankPiece = "<blk>";

    // The pieces of ids 0 to tokenCount - 2. Throws AsrModelsError.loadingFailed naming the file for a
    // line without a piece or an id, an id out of range, an id given twice or missing, or a blank that
    // is not the last id; platform::FileError when the file cannot be read or is too large.
    static Vocabulary read(const std::filesystem::path& file, std::size_t tokenCount);
    // read(), then the package's vocabulary file written whole to `destination` (replacing it), so a
    // failed conversion leaves nothing there.
    static void convert(const std::filesystem::path& file, std::size_t tokenCount,
                        const std::filesystem::path& destination);
    // The same as the CTC models' "vocab.json": an object from each id, in decimal, to its piece.
    static void convertToIdObject(const std::filesystem::path& file, std::size_t tokenCount,
                                  const std::filesystem::path& destination);
};

} // namespace sonqua
