/*
 * Loads pronunciation tables from a JSON cache file and answers word lookups from them. contentsOf
 * reads and parses the file, checks its shape while building the two maps and the word set, and
 * hands them to the constructor. Failures to read, parse or match the shape all leave it as one
 * kind of KokoroAneError. After that lookup only reads the maps.
 */
#include "Sonqua/Shared/Speech/KokoroAneLexicon.h"

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Platform/Text/CaseMapping.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {

namespace {

// Far above any real lexicon cache (a few megabytes of JSON); a bigger file is not read into memory.
constexpr std::size_t maxLexiconFileBytes = std::size_t{128} << 20;

// Carries only the reason for a wrong shape. Being a platform::Error, it is caught at the end of
// contentsOf, which adds the file name.
class LexiconFileShapeError : public platform::Error {
public:
    using Error::Error;
};

// A member that is absent or null counts as not there.
const nlohmann::json* member(const nlohmann::json& document, const char* name) {
    const auto found = document.find(name);
    return found == document.end() || found->is_null() ? nullptr : &*found;
}

// Converts one JSON object into a map, joining each token array into one string: ["b", "o"]
// becomes "bo" and [] becomes "". A single malformed entry rejects the whole table, and `name`
// serves only the error text.
KokoroAneLexicon::Pronunciations pronunciations(const nlohmann::json& entries, const char* name) {
    if (!entries.is_object()) {
        throw LexiconFileShapeError("\"" + std::string(name) + "\" is not an object");
    }
    KokoroAneLexicon::Pronunciations result;
    result.reserve(entries.size());
    for (const auto& [word, tokens] : entries.items()) {
        if (!tokens.is_array()) {
            throw LexiconFileShapeError("the entry \"" + word + "\" of \"" + name + "\" is not an array");
        }
        std::string joined;
        for (const nlohmann::json& token : tokens) {
            if (!token.is_string()) {
                throw LexiconFileShapeError("the entry \"" + word + "\" of \"" + name +
                                            "\" holds a token that is not a string");
            }
            // Borrows the string inside the JSON value, which avoids a copy per token; the type
            // check above has to come first, since get_ref throws on another type.
            joined += token.get_ref<const std::string&>();
        }
        result.emplace(word, std::move(joined));
    }
    return result;
}

} // namespace

KokoroAneLexicon::KokoroAneLexicon(Pronunciations lower, Pronunciations caseSensitive,
                                   std::set<std::string> hAspireWords)
    : lower_(std::move(lower)), caseSensitive_(std::move(caseSensitive)),
      hAspireWords_(std::move(hAspireWords)) {}

KokoroAneLexicon KokoroAneLexicon::contentsOf(const std::filesystem::path& file) {
    try {
        const nlohmann::json document = nlohmann::json::parse(platform::readFile(file, maxLexiconFileBytes));
        if (!document.is_object()) {
            throw LexiconFileShapeError("expected a JSON object");
        }
        // Because member() treats null as absent, "lower": null is reported as missing and not as
        // a wrong type.
        const nlohmann::json* lower = member(document, "lower");
        if (lower == nullptr) {
            throw LexiconFileShapeError("the member \"lower\" is missing");
        }
        Pronunciations lowerMap = pronunciations(*lower, "lower");
        // Stays empty when the file has no such member, so lookup then falls through to the
        // lower-case map.
        Pronunciations caseSensitiveMap;
        if (const nlohmann::json* caseSensitive = member(document, "caseSensitive")) {
            caseSensitiveMap = pronunciations(*caseSensitive, "caseSensitive");
        }
        std::set<std::string> hAspire;
        if (const nlohmann::json* words = member(document, "hAspire")) {
            if (!words->is_array()) {
                throw LexiconFileShapeError("\"hAspire\" is not an array");
            }
            for (const nlohmann::json& word : *words) {
                if (!word.is_string()) {
                    throw LexiconFileShapeError("\"hAspire\" holds a word that is not a string");
                }
                hAspire.insert(word.get<std::string>());
            }
        }
        return {std::move(lowerMap), std::move(caseSensitiveMap), std::move(hAspire)};
    } catch (const nlohmann::json::exception& error) {
        // The JSON library's exceptions do not derive from platform::Error, so they need a handler
        // of their own. Exceptions of other types, such as std::bad_alloc, pass through unchanged.
        throw KokoroAneError::inputProcessingFailed("Failed to load lexicon cache " +
                                                    file.filename().string() + ": " + error.what());
    } catch (const platform::Error& error) {
        throw KokoroAneError::inputProcessingFailed("Failed to load lexicon cache " +
                                                    file.filename().string() + ": " + error.description());
    }
}

// Built on the first call, which C++ makes thread-safe, and shared from then on, so callers may
// keep the reference.
const KokoroAneLexicon& KokoroAneLexicon::empty() {
    static const KokoroAneLexicon lexicon;
    return lexicon;
}

// The exact form wins, so an entry "Paris" in the case-sensitive map hides "paris" in the other
// one for that spelling. Keys of lower_ are stored as given and only the query is lower-cased, so
// a key there that contains capitals is not found through this map.
std::optional<std::string> KokoroAneLexicon::lookup(std::string_view word) const {
    // The map is keyed by std::string without a transparent hash, so find needs an owned string.
    const std::string written(word);
    if (const auto found = caseSensitive_.find(written); found != caseSensitive_.end()) {
        return found->second;
    }
    if (const auto found = lower_.find(platform::lowercased(word)); found != lower_.end()) {
        return found->second;
    }
    return std::nullopt;
}

} // namespace sonqua
