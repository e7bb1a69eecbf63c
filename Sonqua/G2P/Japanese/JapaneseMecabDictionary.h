#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/MappedFile.h"
#include "Sonqua/G2P/Japanese/JapaneseMecabLexicon.h"

namespace sonqua {

// A compiled MeCab dictionary folder: the system lexicon "sys.dic", the unknown-word lexicon "unk.dic"
// (keyed by character category name), the character categories "char.bin" and the connection costs
// "matrix.bin". Every file is mapped and checked against its header at load; records are decoded when
// asked for. Immutable and move-only; any thread may read it.
class JapaneseMecabDictionary {
public:
    using Entry = JapaneseMecabLexicon::Entry;
    using Feature = JapaneseMecabLexicon::Feature;

    // What "char.bin" says of one code point.
    struct CharInfo {
        // Bit k set: the code point belongs to category k.
        std::uint32_t type = 0;
        // The code point's own category.
        std::uint32_t defaultType = 0;
        // How many characters an unknown word of this category may span.
        std::uint32_t length = 0;
        // Also make one unknown word of the whole run of the category.
        bool group = false;
        // Make unknown words even where the system lexicon matches.
        bool invoke = false;

        bool operator==(const CharInfo&) const = default;
    };

    // Loads "sys.dic", "unk.dic", "char.bin" and "matrix.bin", in that order, then checks that both
    // lexicons have the matrix's context counts. A file that cannot be read throws platform::FileError;
    // a malformed one KokoroAneError (modelNotLoaded) naming it.
    explicit JapaneseMecabDictionary(const std::filesystem::path& directory);

    // The checks of one file's bytes, each throwing KokoroAneError (modelNotLoaded).
    static void validateLexicon(std::string_view bytes, const std::string& name);
    // "MeCab char.bin is truncated"; "MeCab char.bin is <size> bytes with <n> categories" unless there
    // are categories and the file is exactly 4 + 32 n + 4 * 65535 bytes.
    static void validateCharCategories(std::string_view bytes);
    // "MeCab matrix.bin is truncated"; "MeCab matrix.bin is <size> bytes for <L>×<R> contexts" unless
    // both counts are non-zero and the file is exactly 4 + 2 L R bytes.
    static void validateConnectionMatrix(std::string_view bytes);
    // Reads the file and runs the check its name selects; any other file (the word list) fails only
    // when empty: "Japanese G2P asset <name> is empty". A read error is thrown unchanged.
    static void validateAsset(const std::string& name, const std::filesystem::path& file);

    const JapaneseMecabLexicon& system() const { return system_; }
    const JapaneseMecabLexicon& unknown() const { return unknown_; }
    const std::vector<std::string>& categoryNames() const { return categoryNames_; }

    // Code points from U+FFFF up, which the table does not cover, read U+0000's entry.
    CharInfo charInfo(char32_t scalar) const;
    // The cost of a word whose right context is `rightID` followed by one whose left context is
    // `leftID`; 0 outside the matrix.
    std::int64_t connectionCost(std::int64_t rightID, std::int64_t leftID) const;

    std::int64_t leftSize() const { return leftSize_; }
    std::int64_t rightSize() const { return rightSize_; }

private:
    JapaneseMecabLexicon system_;
    JapaneseMecabLexicon unknown_;
    platform::MappedFile charData_;
    std::vector<std::string> categoryNames_;
    std::size_t charMapOffset_ = 0;
    platform::MappedFile matrix_;
    std::int64_t leftSize_ = 0;
    std::int64_t rightSize_ = 0;
};

} // namespace sonqua
