/*
 * Holds the word sets and small helpers that choose the spoken form of the pieces of an address.
 * Each set is built on the first call of its function and then shared; its views point to string
 * literals, which last as long as the program. split_words cuts a label with WORDS, and brand_case
 * then looks the pieces up in BRAND.
 */
#include "textnorm/src/tn/en/ElectronicVocabulary.h"

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::electronic {

const WordSet& PROTOCOL_UPPER() {
    static const WordSet set{"http", "https", "www", "ftp"};
    return set;
}

const WordSet& GTLD() {
    static const WordSet set{"com", "org", "net", "edu", "gov", "mil", "int", "info", "biz", "io"};
    return set;
}

const WordSet& CCTLD() {
    static const WordSet set{"de", "fr", "it", "sm", "uk", "us", "ca", "au", "jp", "cn", "ru", "es",
                             "nl", "se", "no", "fi", "dk", "pl", "br", "in", "mx", "kr", "ch", "at",
                             "be", "pt", "gr", "ie", "cz", "hu", "ro", "tr", "za", "nz", "sg", "hk"};
    return set;
}

const WordSet& BRAND() {
    static const WordSet set{"nvidia", "cuda", "dgx", "rtx", "basepod"};
    return set;
}

const WordSet& EXT_UPPER() {
    static const WordSet set{"html", "htm", "xml", "css", "json", "php", "asp", "sql"};
    return set;
}

const WordSet& WORDS() {
    // The members of BRAND are all listed here too; a brand left out could not be cut from a
    // run-together label.
    static const WordSet set{"drive",     "sim",     "early", "access", "program",    "rtx",
                             "developer", "basepod", "cuda",  "cv",     "enterprise", "services",
                             "nvidia",    "dgx",     "pro",   "help"};
    return set;
}

std::string_view digit_word(char c) {
    return is_digit(c) ? units_word(static_cast<unsigned>(c - '0')) : std::string_view{};
}

std::optional<std::vector<std::string_view>> split_words(std::string_view word) {
    const WordSet& words = WORDS();
    std::vector<std::string_view> pieces;
    while (!word.empty()) {
        std::size_t length = word.size();
        // The whole rest is tried first, so "programhelp" takes "program" before "pro".
        // "professional" takes "pro" and then fails at "fessional".
        while (length > 0 && !words.contains(word.substr(0, length))) {
            --length;
        }
        if (length == 0) {
            return std::nullopt;
        }
        pieces.push_back(word.substr(0, length));
        word.remove_prefix(length);
    }
    // The pieces are views into the caller's text. An empty word gives an empty list, not none.
    return pieces;
}

std::string brand_case(std::string_view piece) {
    return BRAND().contains(piece) ? ascii_upper(piece) : std::string(piece);
}

} // namespace textnorm::tn::en::electronic
