#pragma once

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <variant>
#include <vector>

#include "Sonqua/G2P/Mandarin/MandarinPinyinNormalizer.h"

namespace sonqua {

// The user's Mandarin pronunciation overrides: a word of one or more characters and the exact tokens
// spoken for it. A pinyin token still goes through erhua merging, tone sandhi and bopomofo encoding;
// a bopomofo token reaches the output as written. Validated completely when built from text; a value
// with value equality.
class MandarinCustomLexicon {
public:
    // Characters of the "v1.1-zh" alphabet, without the leading "@" of the file form.
    struct Bopomofo {
        std::string text;
        bool operator==(const Bopomofo&) const = default;
    };
    using Token = std::variant<MandarinPinyinNormalizer::Syllable, Bopomofo>;
    using Entries = std::unordered_map<std::string, std::vector<Token>>;

    struct Match {
        // In user-perceived characters.
        int length = 0;
        const std::vector<Token>* tokens = nullptr;
    };

    MandarinCustomLexicon() = default;
    explicit MandarinCustomLexicon(Entries entries);
    static MandarinCustomLexicon empty() { return {}; }

    // Checks and parses every word's token texts: "@" and bopomofo, or pinyin with a tone digit 1-5
    // ("zi4", "ZI4", "nü3") that the bopomofo map can encode. Throws KokoroAneError
    // inputProcessingFailed ("MandarinCustomLexicon: …") for the first fault, words in key order.
    static MandarinCustomLexicon
    fromTokenTexts(const std::map<std::string, std::vector<std::string>>& entries);
    // One entry a line (LF; lines count from 1, blank and "#" comment lines included): the word, then
    // its tokens, separated by white space. Throws KokoroAneError inputProcessingFailed.
    static MandarinCustomLexicon parse(std::string_view text);
    // The file of at most 16 MiB: a read error is platform::FileError; bytes that are not UTF-8 and
    // faults of the text throw KokoroAneError inputProcessingFailed.
    static MandarinCustomLexicon load(const std::filesystem::path& file);

    // The longest word that starts at `start` of the characters; none past the end. The tokens point
    // into this lexicon.
    std::optional<Match> longestMatch(const std::vector<std::string>& chars, std::size_t start) const;
    // This lexicon's entries with the other's set over them.
    MandarinCustomLexicon merged(const MandarinCustomLexicon& other) const;

    const Entries& entries() const { return entries_; }
    std::size_t count() const { return entries_.size(); }
    bool isEmpty() const { return entries_.empty(); }
    // The most characters of any word; 0 without entries.
    int maxKeyCharCount() const { return maxKeyCharCount_; }

    bool operator==(const MandarinCustomLexicon&) const = default;

private:
    Entries entries_;
    int maxKeyCharCount_ = 0;
};

} // namespace sonqua
