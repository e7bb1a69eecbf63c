#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// The Mandarin front end's pronunciation dictionary: the tone-mark pinyin syllables of known words,
// and every reading of a single Hanzi in file order (the first is the default; more than one makes
// the character a polyphone). Read from "pinyin_single.bin" and "pinyin_phrases.bin"; immutable once
// built, so any thread may read it.
class MandarinPinyinDict {
public:
    // A malformed dictionary file: "Mandarin G2P dict <part> is truncated", the part naming the kind of
    // file ("singles", "phrases") and the field that failed; read from a file, " (<file name>)" follows.
    class LoadError : public platform::Error {
    public:
        static LoadError truncated(const std::string& part);
        // The same error, naming the file it was read from.
        LoadError inFile(const std::filesystem::path& file) const;

        const std::string& part() const { return part_; }

    private:
        LoadError(const std::string& part, const std::string& description)
            : platform::Error(description), part_(part) {}

        std::string part_;
    };

    using Phrases = std::unordered_map<std::string, std::vector<std::string>>;
    // Keyed by the Unicode scalar of a character, stored as read: a value that is no scalar simply
    // never matches.
    using Singles = std::unordered_map<std::uint32_t, std::vector<std::string>>;

    MandarinPinyinDict(Phrases phrases, Singles singles);

    // Records to the end of the bytes, little-endian: scalar (4 bytes), a count byte, then that many
    // readings of a length byte and UTF-8 text. A later record of a scalar replaces an earlier one.
    // Throws LoadError; nothing of a bad file is kept.
    static Singles parseSingles(std::string_view bytes);
    // The same with the word first: its byte length (2 bytes) and UTF-8 text, then the syllables.
    static Phrases parsePhrases(std::string_view bytes);

    // Reads and parses one file. A file that cannot be read, or is over 64 MiB, throws
    // platform::FileError; a malformed one LoadError naming it.
    static Singles readSingles(const std::filesystem::path& file);
    static Phrases readPhrases(const std::filesystem::path& file);

    // Reads and parses the singles file, then the phrases file (not read when the first fails), with
    // the errors of readSingles and readPhrases.
    static MandarinPinyinDict load(const std::filesystem::path& singlesPath,
                                   const std::filesystem::path& phrasesPath);

    const Phrases& phrases() const { return phrases_; }
    const Singles& singles() const { return singles_; }
    // The longest phrase key in user-perceived characters; at least 1.
    int maxPhraseCharCount() const { return maxPhraseCharCount_; }

private:
    Phrases phrases_;
    Singles singles_;
    int maxPhraseCharCount_ = 1;
};

} // namespace sonqua
