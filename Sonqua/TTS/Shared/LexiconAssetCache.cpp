/*
 * Reads a JSON lexicon from disk into two word-to-token maps and hands out copies of them. A load
 * works on local maps first: the file is read, parsed, checked for shape and filtered, and the
 * members are filled only once both maps are complete. The mutex is held for the whole of
 * ensureLoaded, file work included, so a reader calling during a load waits and then sees two maps
 * from the same load. Errors of the JSON library and of the platform layer both come out as
 * TTSError.
 */
#include "Sonqua/TTS/Shared/LexiconAssetCache.h"

#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/File.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/Shared/TTSError.h"

namespace sonqua {

namespace {

const AppLogger& logger() {
    static const AppLogger shared("LexiconAssetCache");
    return shared;
}

// The file's content does not have the lexicon's shape.
class LexiconCacheShapeError : public platform::Error {
public:
    using Error::Error;
};

// One of the two members: an object of words, each with an array of token strings, filtered.
LexiconAssetCache::Lexicon filteredMember(const nlohmann::json& document, const char* member,
                                          const std::set<std::string>& allowedTokens,
                                          const std::string& where) {
    const auto found = document.find(member);
    if (found == document.end()) {
        throw LexiconCacheShapeError(where + ": the member \"" + member + "\" is missing");
    }
    if (!found->is_object()) {
        throw LexiconCacheShapeError(where + ": the member \"" + member + "\" is not an object");
    }
    LexiconAssetCache::Lexicon lexicon;
    lexicon.reserve(found->size());
    for (const auto& [word, tokens] : found->items()) {
        if (!tokens.is_array()) {
            throw LexiconCacheShapeError(where + ": the entry \"" + word + "\" of \"" + member +
                                         "\" is not an array");
        }
        std::vector<std::string> kept;
        for (const nlohmann::json& token : tokens) {
            if (!token.is_string()) {
                throw LexiconCacheShapeError(where + ": the entry \"" + word + "\" of \"" + member +
                                             "\" holds a token that is not a string");
            }
            const std::string& text = token.get_ref<const std::string&>();
            // A token outside the set is dropped but its word stays: "cat" with ["k", "q"] becomes
            // ["k"] when only "k" is allowed, and an empty list when neither is.
            if (allowedTokens.contains(text)) {
                kept.push_back(text);
            }
        }
        lexicon.emplace(word, std::move(kept));
    }
    return lexicon;
}

} // namespace

void LexiconAssetCache::ensureLoaded(const std::filesystem::path& kokoroDirectory,
                                     const std::set<std::string>& allowedTokens) {
    const std::lock_guard lock(mutex_);
    // Neither the folder nor the token set is compared with those of the earlier load: once this
    // holds, a call with other arguments returns at once.
    if (isLoaded_ && !caseSensitiveWordToPhonemes_.empty()) {
        return;
    }
    const std::filesystem::path file = kokoroDirectory / fileName;
    // With an error code the check does not throw; a path that cannot be examined counts as
    // missing too.
    std::error_code existence;
    if (!std::filesystem::exists(file, existence)) {
        throw TTSError::processingFailed("Missing lexicon cache (expected us_lexicon_cache.json)");
    }

    // Filled apart from the members, so a failure in the second map cannot leave the first one
    // paired with older data.
    Lexicon lower;
    Lexicon caseSensitive;
    try {
        const std::string bytes = platform::readFile(file);
        const nlohmann::json document = nlohmann::json::parse(bytes);
        const std::string where = file.string();
        if (!document.is_object()) {
            throw LexiconCacheShapeError(where + ": expected a JSON object");
        }
        lower = filteredMember(document, "lower", allowedTokens, where);
        caseSensitive = filteredMember(document, "caseSensitive", allowedTokens, where);
    } catch (const nlohmann::json::exception& error) {
        wordToPhonemes_.clear();
        caseSensitiveWordToPhonemes_.clear();
        isLoaded_ = false;
        throw TTSError::processingFailed("Failed to load lexicon cache: " + file.string() + ": " +
                                         error.what());
    } catch (const platform::Error& error) {
        // Shape errors arrive here through their base class. They already begin with the path, so
        // it is not added as it is for the JSON errors above.
        wordToPhonemes_.clear();
        caseSensitiveWordToPhonemes_.clear();
        isLoaded_ = false;
        throw TTSError::processingFailed("Failed to load lexicon cache: " + error.description());
    }

    // Tests for words, not tokens, so a map whose words all have empty lists passes. Standing
    // before the moves, it leaves an earlier lexicon in place when it throws.
    if (lower.empty()) {
        throw TTSError::processingFailed("us_lexicon_cache.json had no entries within the allowed token set");
    }
    wordToPhonemes_ = std::move(lower);
    caseSensitiveWordToPhonemes_ = std::move(caseSensitive);
    isLoaded_ = true;
    logger().info("Loaded lexicon cache: " + std::to_string(wordToPhonemes_.size()) + " entries");
}

LexiconAssetCache::Lexicons LexiconAssetCache::lexicons() const {
    const std::lock_guard lock(mutex_);
    // The copies are complete before the guard releases the lock, so callers can use them while
    // another load runs.
    return {wordToPhonemes_, caseSensitiveWordToPhonemes_};
}

bool LexiconAssetCache::isLoaded() const {
    const std::lock_guard lock(mutex_);
    return isLoaded_;
}

} // namespace sonqua
