#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

class JapaneseTokenizer;
class JapaneseWordSet;

// Japanese text to the phoneme text the Kokoro engine reads: the text is normalised, segmented, each
// word's kana reading mapped kana by kana (digraphs, small kana, ー, っ, ん, iteration marks), adjacent
// words of the word list joined first, and punctuation decides where spaces go. Pure functions over
// constant tables; any thread may call them. Characters are user-perceived characters (grapheme
// clusters) unless a function says scalars.
class JapaneseCutlet {
public:
    // A word ready for romanisation. charType 6: the reading is mapped kana by kana; 3: each character
    // of the surface goes through the kana table; anything else yields nothing unless the surface is
    // ASCII.
    struct Word {
        std::string surface;
        std::string hira;
        std::int64_t charType = 0;

        bool operator==(const Word&) const = default;
    };

    // One output word: its phonemes and whether a space follows.
    struct Token {
        std::string surface;
        bool space = false;

        bool operator==(const Token&) const = default;
    };

    static std::string phonemize(std::string_view text, const JapaneseTokenizer& tokenizer,
                                 const JapaneseWordSet& words);

    // Before segmentation: a wave dash before a digit reads から, small katakana of the phonetic
    // extensions become full size, NFKC, and each run of ASCII digits becomes a space and its kana
    // reading.
    static std::string normalize(std::string_view text);
    // Composes (NFKC) only the runs of half-width forms U+FF61-U+FF9F, so a half-width sound mark
    // merges with its kana; "～" before a decimal digit becomes "〜".
    static std::string foldingHalfWidthForms(std::string_view text);
    // One scalar of Numeric_Type=Decimal, of any script.
    static bool isDecimalDigit(std::string_view character);

    // Katakana ァ-ヶ (scalars) to hiragana; ヷ-ヺ, ー and ヽ ヾ stay.
    static std::string katakanaToHiragana(std::string_view text);
    // Joins runs of words of one charType that spell a listed word, then romanises and spaces them.
    static std::vector<Token> romajiTokens(const std::vector<Word>& words,
                                           const JapaneseWordSet& dictionaryWords);
    static std::string romajiWord(const Word& word);
    static std::string singleMapping(std::optional<std::string_view> previous, std::string_view current,
                                     std::optional<std::string_view> next);
    // The voiced form of a kana (か to が); none for one that has none.
    static std::optional<std::string> addDakuten(std::string_view character);
    // A glottal stop attaches to the words beside it unless punctuation or an opening quotation mark
    // stands there.
    static std::string removingSpacesAroundGlottalStop(std::string_view text);
};

} // namespace sonqua
