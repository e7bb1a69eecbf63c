/*
 * Loads a compiled MeCab dictionary folder and answers character-category and connection-cost
 * lookups straight from the mapped bytes. The size of each file is tied to the counts in its own
 * header before anything is decoded, and the constructor then ties both lexicons to the matrix, so
 * later lookups can compute offsets without checking the files again. validateAsset runs the same
 * checks on a single file without building a dictionary.
 */
#include "Sonqua/G2P/Japanese/JapaneseMecabDictionary.h"

#include "Platform/Foundation/LittleEndian.h"
#include "Platform/Foundation/Utf8.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {

namespace {

constexpr std::size_t categoryNameSize = 32;
// One 32-bit entry for each code point U+0000 to U+FFFE.
constexpr std::size_t charMapSize = 4 * 0xFFFF;

std::string contexts(std::uint64_t left, std::uint64_t right) {
    return std::to_string(left) + "\u00D7" + std::to_string(right);
}

// Compares only the declared counts. The context IDs inside the token records are not looked at
// here, which is why connectionCost still tests its range.
void checkContextsMatch(const JapaneseMecabLexicon& lexicon, std::int64_t leftSize, std::int64_t rightSize) {
    if (lexicon.leftSize() != leftSize || lexicon.rightSize() != rightSize) {
        throw KokoroAneError::modelNotLoaded("MeCab dictionary contexts " +
                                             contexts(lexicon.leftSize(), lexicon.rightSize()) +
                                             " do not match matrix.bin " + contexts(leftSize, rightSize));
    }
}

// The file's bytes once `validate` has passed them.
platform::MappedFile checkedFile(const std::filesystem::path& file, void (*validate)(std::string_view)) {
    // Runs inside the member initialiser, so a malformed file ends construction before the
    // constructor body reads any count from it.
    platform::MappedFile data(file);
    validate(data.bytes());
    return data;
}

} // namespace

void JapaneseMecabDictionary::validateLexicon(std::string_view bytes, const std::string& name) {
    JapaneseMecabLexicon::validate(bytes, name);
}

void JapaneseMecabDictionary::validateCharCategories(std::string_view bytes) {
    if (bytes.size() < 4) {
        throw KokoroAneError::modelNotLoaded("MeCab char.bin is truncated");
    }
    const std::uint32_t count = platform::littleEndianUInt32(bytes, 0);
    // With 11 categories the file must be 4 + 352 + 262140 = 262496 bytes. The product is taken in
    // 64 bits because a huge count times 32 would wrap in 32.
    if (count == 0 || bytes.size() != 4 + std::uint64_t{categoryNameSize} * count + charMapSize) {
        throw KokoroAneError::modelNotLoaded("MeCab char.bin is " + std::to_string(bytes.size()) +
                                             " bytes with " + std::to_string(count) + " categories");
    }
}

void JapaneseMecabDictionary::validateConnectionMatrix(std::string_view bytes) {
    if (bytes.size() < 4) {
        throw KokoroAneError::modelNotLoaded("MeCab matrix.bin is truncated");
    }
    const std::uint16_t left = platform::littleEndianUInt16(bytes, 0);
    const std::uint16_t right = platform::littleEndianUInt16(bytes, 2);
    // Putting the 64-bit factor first keeps the whole product in 64 bits; two 16-bit counts alone
    // would multiply as int and could overflow. A 3×2 matrix needs 4 + 12 = 16 bytes.
    if (left == 0 || right == 0 || bytes.size() != 4 + 2 * std::uint64_t{left} * right) {
        throw KokoroAneError::modelNotLoaded("MeCab matrix.bin is " + std::to_string(bytes.size()) +
                                             " bytes for " + contexts(left, right) + " contexts");
    }
}

void JapaneseMecabDictionary::validateAsset(const std::string& name, const std::filesystem::path& file) {
    const platform::MappedFile data(file);
    if (name == "sys.dic" || name == "unk.dic") {
        validateLexicon(data.bytes(), name);
    } else if (name == "char.bin") {
        validateCharCategories(data.bytes());
    } else if (name == "matrix.bin") {
        validateConnectionMatrix(data.bytes());
    } else if (data.size() == 0) {
        throw KokoroAneError::modelNotLoaded("Japanese G2P asset " + name + " is empty");
    }
}

JapaneseMecabDictionary::JapaneseMecabDictionary(const std::filesystem::path& directory)
    : system_(directory / "sys.dic"), unknown_(directory / "unk.dic"),
      charData_(checkedFile(directory / "char.bin", validateCharCategories)),
      matrix_(checkedFile(directory / "matrix.bin", validateConnectionMatrix)) {
    const std::string_view chars = charData_.bytes();
    const std::uint32_t count = platform::littleEndianUInt32(chars, 0);
    categoryNames_.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) {
        std::string_view slot = chars.substr(4 + categoryNameSize * i, categoryNameSize);
        // Names shorter than the slot are cut at their first zero byte; one that fills all 32
        // bytes has none and is kept whole. The tokenizer looks these names up as exact keys of
        // the unknown-word lexicon, so padding left on would make the lookup miss.
        slot = slot.substr(0, slot.find('\0'));
        categoryNames_.push_back(platform::repairedUtf8(slot));
    }
    // The code point map follows the last name: with 11 categories it starts at byte 356.
    charMapOffset_ = 4 + categoryNameSize * count;

    const std::string_view matrix = matrix_.bytes();
    leftSize_ = platform::littleEndianUInt16(matrix, 0);
    rightSize_ = platform::littleEndianUInt16(matrix, 2);
    checkContextsMatch(system_, leftSize_, rightSize_);
    checkContextsMatch(unknown_, leftSize_, rightSize_);
}

JapaneseMecabDictionary::CharInfo JapaneseMecabDictionary::charInfo(char32_t scalar) const {
    const std::size_t index = scalar < 0xFFFF ? scalar : 0;
    const std::uint32_t entry = platform::littleEndianUInt32(charData_.bytes(), charMapOffset_ + 4 * index);
    CharInfo info;
    // From the low end the entry packs 18 category bits, 8 bits of default category, 4 bits of
    // length and two flags. For example 0x84080006 gives type 6 (categories 1 and 2), defaultType
    // 2, length 1, group false and invoke true.
    info.type = entry & 0x3FFFF;
    info.defaultType = (entry >> 18) & 0xFF;
    info.length = (entry >> 26) & 0xF;
    info.group = ((entry >> 30) & 1) != 0;
    info.invoke = ((entry >> 31) & 1) != 0;
    return info;
}

std::int64_t JapaneseMecabDictionary::connectionCost(std::int64_t rightID, std::int64_t leftID) const {
    // The bounds are crossed on purpose: the matrix's left count limits the right context of the
    // preceding word, and its right count limits the left context of the following one.
    if (rightID < 0 || leftID < 0 || rightID >= leftSize_ || leftID >= rightSize_) {
        return 0;
    }
    // rightID varies fastest. With leftSize_ 3, rightID 1 and leftID 2 the cost is at byte 4 + 2 *
    // (1 + 3 * 2) = 18.
    return platform::littleEndianInt16(matrix_.bytes(),
                                       static_cast<std::size_t>(4 + 2 * (rightID + leftSize_ * leftID)));
}

} // namespace sonqua
