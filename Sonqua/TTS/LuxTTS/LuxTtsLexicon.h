#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace sonqua {

// The LuxTTS English lexicon and the tables that steer it: rows of context-dependent forms, multi-word
// phrases, homographs, the word sets that set up what comes next, and the letter names.
//
// Immutable once loaded: shared by any number of threads at once.
class LuxTtsLexicon {
public:
    // One lexicon entry; each form is a phoneme string with "ˈ" and "ˌ" as stress marks.
    struct Row {
        // Inside a clause.
        std::string mid;
        // Last in its clause.
        std::optional<std::string> final;
        // When no stressed word follows in the clause.
        std::optional<std::string> unstr;
        // Before a word that begins with a vowel.
        std::optional<std::string> vowel;
        // Before a pause.
        std::optional<std::string> pause;
        // First in its clause.
        std::optional<std::string> start;
        // Before a word that begins with "ɹ".
        std::optional<std::string> rvar;

        friend bool operator==(const Row&, const Row&) = default;
    };

    // One multi-word entry, keyed by its lower-case words joined by single spaces.
    struct PhraseEntry {
        std::optional<std::string> mid;
        // When the phrase's first word is written with a capital.
        std::optional<std::string> midcap;
        std::optional<std::string> final;
        std::optional<std::string> vowel;
        std::optional<std::string> start;
        std::optional<std::string> startcap;
        std::optional<std::string> rvar;
        // Without a form for the middle of a clause, used only where it ends the clause.
        bool atEndOnly = false;
        // The words of the key, in order.
        std::vector<std::string> flagWords;

        friend bool operator==(const PhraseEntry&, const PhraseEntry&) = default;
    };

    // Lets the maps and sets below be probed with a string_view.
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
    };
    template <typename Value>
    using StringMap = std::unordered_map<std::string, Value, StringHash, std::equal_to<>>;
    using StringSet = std::unordered_set<std::string, StringHash, std::equal_to<>>;

    // Loads the two files installed in the package's resource directory: "luxtts_en_us_lexicon.tsv.zz"
    // and "luxtts_en_us_g2p_aux.json". Throws LuxTtsError::tokenizerFailed("bundled G2P resources
    // missing") when either is not there, and whatever the two-file constructor throws.
    LuxTtsLexicon();
    // Loads the lexicon (raw DEFLATE of UTF-8 lines: key, tab, mid, then up to six tab-separated optional
    // forms), then the auxiliary JSON (phrases, homographs, word sets, letter names). Throws
    // platform::FileError when a file cannot be read, nlohmann::json::parse_error for JSON syntax, and
    // LuxTtsError::tokenizerFailed when the lexicon does not inflate or is not UTF-8, or the JSON is not
    // of the expected shape.
    LuxTtsLexicon(const std::filesystem::path& lexiconURL, const std::filesystem::path& auxURL);

    // The row of `word` with "’" read as "'": stored under that exact key, else under its lower case;
    // nullptr when neither is there. Valid as long as the lexicon.
    const Row* lookup(std::string_view word) const;

    const StringMap<Row>& entries() const { return entries_; }
    const StringMap<PhraseEntry>& phrases() const { return phrases_; }
    // The most words of any phrase key, at least 1.
    std::size_t maxPhraseLength() const { return maxPhraseLength_; }
    // Word, then "verb", "noun" or "past", to its pronunciation.
    const StringMap<StringMap<std::string>>& homographs() const { return homographs_; }
    // Words after which the next word is read as a verb.
    const StringSet& verbf() const { return verbf_; }
    // Words after which a next word ending in "s" is read as a verb.
    const StringSet& verbsf() const { return verbsf_; }
    // Words after which the next word is read as a noun.
    const StringSet& nounf() const { return nounf_; }
    // Words after which the next two words take the past form.
    const StringSet& pastf() const { return pastf_; }
    // Words that keep the current expectation for one more word.
    const StringSet& verbextend() const { return verbextend_; }
    // Words before which a pause may be placed.
    const StringSet& pauseWords() const { return pauseWords_; }
    // All-capital words read as words rather than spelled.
    const StringSet& allcapsWords() const { return allcapsWords_; }
    // Lower-case letter to the pronunciation of its name.
    const StringMap<std::string>& letters() const { return letters_; }

private:
    void loadLexicon(std::string_view compressed);
    void loadAux(std::string_view bytes);

    StringMap<Row> entries_;
    StringMap<PhraseEntry> phrases_;
    std::size_t maxPhraseLength_ = 1;
    StringMap<StringMap<std::string>> homographs_;
    StringSet verbf_;
    StringSet verbsf_;
    StringSet nounf_;
    StringSet pastf_;
    StringSet verbextend_;
    StringSet pauseWords_;
    StringSet allcapsWords_;
    StringMap<std::string> letters_;
};

} // namespace sonqua
