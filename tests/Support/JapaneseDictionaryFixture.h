#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace sonqua::testing {

// One record of a compiled MeCab lexicon: its key and its token.
struct MecabWord {
    std::string key;
    std::uint16_t leftID = 0;
    std::uint16_t rightID = 0;
    std::int16_t cost = 0;
    std::string feature;
};

// A character category of "char.bin", with the unknown-word rules its characters carry.
struct MecabCategory {
    std::string name;
    bool invoke = false;
    bool group = false;
    std::uint32_t length = 1;
};

// Code points first to last (inclusive) belong to the category at `category`; later ranges win.
struct MecabCharRange {
    char32_t first = 0;
    char32_t last = 0;
    std::uint32_t category = 0;
};

// The bytes of a version-102 lexicon: a double array over the keys (grouped, so a key's tokens are
// consecutive, in the order given), token records and zero-terminated features.
std::string mecabLexiconBytes(const std::vector<MecabWord>& words, std::uint32_t leftSize,
                              std::uint32_t rightSize);
// The bytes of "char.bin"; code points outside every range are of category 0.
std::string mecabCharBytes(const std::vector<MecabCategory>& categories,
                           const std::vector<MecabCharRange>& ranges);
// The bytes of "matrix.bin": `costs` at index r + L·l, zeros past its end.
std::string mecabMatrixBytes(std::uint16_t leftSize, std::uint16_t rightSize,
                             const std::vector<std::int16_t>& costs);

// A tiny MeCab dictionary folder with the word list, small enough to reason about by hand: six words
// (すもも, もも, も, の, うち, 東京) of cost 100, features "<part of speech>,<pron>,<kana>", categories in
// ipadic's numbering (DEFAULT 0, SPACE 1, KANJI 2, SYMBOL 3, NUMERIC 4, ALPHA 5, HIRAGANA 6, KATAKANA 7;
// alphabet and kana runs group, kana up to two characters, katakana always invoked), one unknown-word
// template of cost 1000 per category, and a 3×3 matrix of zeros. Tests change the fields before writing.
struct JapaneseDictionaryFixture {
    enum Category : std::uint32_t { defaultType, space, kanji, symbol, numeric, alpha, hiragana, katakana };

    std::vector<MecabWord> words;
    // Unknown-word templates, keyed by category name.
    std::vector<MecabWord> unknownWords;
    std::vector<MecabCategory> categories;
    std::vector<MecabCharRange> ranges;
    std::uint16_t leftSize = 3;
    std::uint16_t rightSize = 3;
    std::vector<std::int16_t> costs;
    std::string wordList = "すもも\n";

    static JapaneseDictionaryFixture tiny();

    MecabCategory& category(Category index) { return categories[index]; }
    // "sys.dic", "unk.dic", "char.bin", "matrix.bin" and "ja_words.txt".
    void write(const std::filesystem::path& folder) const;
};

} // namespace sonqua::testing
