/*
 * Builds the pronunciation tables that English text is converted with, then answers word lookups
 * from them. All loading happens in the constructor: a raw-deflate compressed, tab-separated
 * lexicon fills the word rows first, then a JSON document supplies phrases, homographs, word sets
 * and letter names. Rows are read leniently, with short lines skipped and empty forms left absent,
 * while the JSON must have the expected overall shape or loading throws. Lookup only reads the
 * finished word rows.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsLexicon.h"

#include <algorithm>
#include <array>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Sonqua/Shared/PackageResources.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsCharacters.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsError.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsLines.h"
#include "Sonqua/TTS/LuxTTS/RawDeflate.h"

namespace sonqua {

namespace {

// About the size of the bundled lexicon, so that the map does not grow while it loads.
constexpr std::size_t expectedLexiconEntries = 140'000;

std::filesystem::path bundledResource(std::string_view baseName, std::string_view extension) {
    auto file = packageResource(baseName, extension);
    if (!file) {
        throw LuxTtsError::tokenizerFailed("bundled G2P resources missing");
    }
    return *file;
}

// Empty fields are kept, because a form is known only by its column: "a\t\tb" gives "a", "" and
// "b", and an empty line gives one empty field. The views point into the line, so its text must
// outlive them.
std::vector<std::string_view> tabSeparatedFields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t start = 0;;) {
        const std::size_t tab = line.find('\t', start);
        if (tab == std::string_view::npos) {
            fields.push_back(line.substr(start));
            return fields;
        }
        fields.push_back(line.substr(start, tab - start));
        start = tab + 1;
    }
}

[[noreturn]] void malformedAux() {
    throw LuxTtsError::tokenizerFailed("malformed G2P aux JSON");
}

// The result refers into the document, which must therefore stay alive while it is used.
const nlohmann::json& requiredObject(const nlohmann::json& document, const char* name) {
    const auto member = document.find(name);
    if (member == document.end() || !member->is_object()) {
        malformedAux();
    }
    return *member;
}

// A member of a phrase object that is missing or not text is absent.
std::optional<std::string> optionalText(const nlohmann::json& object, const char* name) {
    const auto member = object.find(name);
    if (member == object.end() || !member->is_string()) {
        return std::nullopt;
    }
    return member->get<std::string>();
}

// A "flags" member that is missing or not an array of text counts as empty.
std::vector<std::string> phraseFlags(const nlohmann::json& phrase) {
    const auto member = phrase.find("flags");
    if (member == phrase.end() || !member->is_array()) {
        return {};
    }
    std::vector<std::string> flags;
    for (const nlohmann::json& flag : *member) {
        if (!flag.is_string()) {
            return {};
        }
        flags.push_back(flag.get<std::string>());
    }
    return flags;
}

// Runs of spaces and spaces at either end yield no empty words. With no further space, min turns
// npos into the key's length, so the last word is still taken; start then passes the end and the
// loop stops.
std::vector<std::string> wordsOfKey(std::string_view key) {
    std::vector<std::string> words;
    for (std::size_t start = 0; start <= key.size();) {
        const std::size_t space = std::min(key.find(' ', start), key.size());
        if (space > start) {
            words.emplace_back(key.substr(start, space - start));
        }
        start = space + 1;
    }
    return words;
}

// Only a phrase that is not an object is rejected; its members may each be absent. The words come
// from the key itself, not from the JSON value.
LuxTtsLexicon::PhraseEntry phraseEntry(const std::string& key, const nlohmann::json& phrase) {
    if (!phrase.is_object()) {
        malformedAux();
    }
    LuxTtsLexicon::PhraseEntry entry;
    entry.mid = optionalText(phrase, "mid");
    entry.midcap = optionalText(phrase, "midcap");
    entry.final = optionalText(phrase, "final");
    entry.vowel = optionalText(phrase, "vowel");
    entry.start = optionalText(phrase, "start");
    entry.startcap = optionalText(phrase, "startcap");
    entry.rvar = optionalText(phrase, "r");
    const std::vector<std::string> flags = phraseFlags(phrase);
    entry.atEndOnly = std::find(flags.begin(), flags.end(), "$atend") != flags.end();
    entry.flagWords = wordsOfKey(key);
    return entry;
}

using StringMap = LuxTtsLexicon::StringMap<std::string>;

// Stricter than optionalText: a single value that is not text rejects the whole document.
StringMap textMap(const nlohmann::json& object) {
    StringMap map;
    for (const auto& [key, value] : object.items()) {
        if (!value.is_string()) {
            malformedAux();
        }
        map.emplace(key, value.get<std::string>());
    }
    return map;
}

// Every member of "flag_sets" is an array of words; a set the file does not list is empty.
std::vector<std::string> flagSet(const nlohmann::json& flagSets, const char* name) {
    const auto member = flagSets.find(name);
    if (member == flagSets.end()) {
        return {};
    }
    std::vector<std::string> words;
    for (const nlohmann::json& word : *member) {
        // Relies on checkFlagSets having run: without it, a non-text word would surface here as
        // the JSON library's own exception instead of a LuxTtsError.
        words.push_back(word.get<std::string>());
    }
    return words;
}

// Covers every listed set, even one that loadAux never asks for, so a malformed extra set also
// stops the load.
void checkFlagSets(const nlohmann::json& flagSets) {
    for (const auto& [name, words] : flagSets.items()) {
        if (!words.is_array()) {
            malformedAux();
        }
        for (const nlohmann::json& word : words) {
            if (!word.is_string()) {
                malformedAux();
            }
        }
    }
}

LuxTtsLexicon::StringSet wordSet(std::initializer_list<std::vector<std::string>> lists) {
    LuxTtsLexicon::StringSet set;
    for (const auto& list : lists) {
        set.insert(list.begin(), list.end());
    }
    return set;
}

} // namespace

LuxTtsLexicon::LuxTtsLexicon()
    : LuxTtsLexicon(bundledResource("luxtts_en_us_lexicon.tsv", "zz"),
                    bundledResource("luxtts_en_us_g2p_aux", "json")) {}

LuxTtsLexicon::LuxTtsLexicon(const std::filesystem::path& lexiconURL, const std::filesystem::path& auxURL) {
    // Both loaders copy what they keep, so the file contents may go once each call returns. An
    // exception from either one leaves no half-filled object behind.
    loadLexicon(platform::readFile(lexiconURL));
    loadAux(platform::readFile(auxURL));
}

void LuxTtsLexicon::loadLexicon(std::string_view compressed) {
    std::string text;
    try {
        text = inflateRawDeflate(compressed);
    } catch (const platform::Error& error) {
        throw LuxTtsError::tokenizerFailed("cannot decompress lexicon: " + error.description());
    }
    // One check on the whole text covers all keys and forms, since cutting at a tab cannot split a
    // multi-byte character.
    if (!platform::isValidUtf8(text)) {
        throw LuxTtsError::tokenizerFailed("lexicon is not UTF-8");
    }
    entries_.reserve(expectedLexiconEntries);
    for (const std::string_view line : luxTtsLines(text)) {
        const std::vector<std::string_view> fields = tabSeparatedFields(line);
        // A line needs at least a key and a mid form; blank lines and lines without a tab are
        // skipped, not treated as errors.
        if (fields.size() < 2) {
            continue;
        }
        Row row;
        row.mid = fields[1];
        // Fields 2 to 7, in this order; an empty or missing one is absent, and any after them ignored.
        const std::array<std::optional<std::string>*, 6> forms{&row.final, &row.unstr, &row.vowel,
                                                               &row.pause, &row.start, &row.rvar};
        // For "w\tA\t\tB" there are four fields: mid is "A", final stays absent because field 2 is
        // empty, unstr becomes "B", and the loop ends at index 2 as field 4 does not exist.
        for (std::size_t index = 0; index < forms.size() && index + 2 < fields.size(); ++index) {
            if (!fields[index + 2].empty()) {
                *forms[index] = std::string(fields[index + 2]);
            }
        }
        // A key listed again replaces the earlier row.
        entries_.insert_or_assign(std::string(fields[0]), std::move(row));
    }
}

void LuxTtsLexicon::loadAux(std::string_view bytes) {
    const nlohmann::json document = nlohmann::json::parse(bytes);
    if (!document.is_object()) {
        malformedAux();
    }
    const nlohmann::json& phrases = requiredObject(document, "phrases");
    const nlohmann::json& homographs = requiredObject(document, "homographs");
    const nlohmann::json& flagSets = requiredObject(document, "flag_sets");
    const nlohmann::json& letters = requiredObject(document, "letters");
    // These shapes are checked before any table is filled. Phrase objects and the values inside
    // each homograph are checked later, as they are converted.
    for (const auto& [word, keys] : homographs.items()) {
        if (!keys.is_object()) {
            malformedAux();
        }
    }
    checkFlagSets(flagSets);
    for (const auto& [letter, name] : letters.items()) {
        if (!name.is_string()) {
            malformedAux();
        }
    }

    for (const auto& [key, phrase] : phrases.items()) {
        PhraseEntry entry = phraseEntry(key, phrase);
        // Counted in words, so the key "a b c" raises it to at least 3. The size must be read
        // before the entry is moved from on the next step.
        maxPhraseLength_ = std::max(maxPhraseLength_, entry.flagWords.size());
        phrases_.emplace(key, std::move(entry));
    }
    for (const auto& [word, keys] : homographs.items()) {
        homographs_.emplace(word, textMap(keys));
    }
    verbf_ = wordSet({flagSet(flagSets, "verbf")});
    verbsf_ = wordSet({flagSet(flagSets, "verbsf")});
    nounf_ = wordSet({flagSet(flagSets, "nounf")});
    pastf_ = wordSet({flagSet(flagSets, "pastf")});
    verbextend_ = wordSet({flagSet(flagSets, "verbextend")});
    pauseWords_ = wordSet({flagSet(flagSets, "pause"), flagSet(flagSets, "brk")});
    allcapsWords_ = wordSet({flagSet(flagSets, "allcaps")});
    // Has to follow the filling of allcapsWords_: a word listed under both "allcaps" and "abbrev"
    // ends up outside the set, and erasing one that is not there does nothing.
    for (const std::string& word : flagSet(flagSets, "abbrev")) {
        allcapsWords_.erase(word);
    }
    letters_ = textMap(letters);
}

// The exact spelling wins over the lower-case one, so a capitalised word with its own row keeps it
// and otherwise falls back to the lower-case row. The reverse does not hold: a lower-case word
// never finds a row listed only with a capital. The pointer refers to a row owned by this lexicon
// and must not outlive it; null means neither spelling is listed.
const LuxTtsLexicon::Row* LuxTtsLexicon::lookup(std::string_view word) const {
    const std::string key = LuxTtsCharacters::withTypewriterApostrophes(word);
    if (const auto exact = entries_.find(key); exact != entries_.end()) {
        return &exact->second;
    }
    const std::string lower = LuxTtsCharacters::lowercased(key);
    if (const auto folded = entries_.find(lower); folded != entries_.end()) {
        return &folded->second;
    }
    return nullptr;
}

} // namespace sonqua
