#pragma once

#include <filesystem>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace sonqua {

// The English pronunciation lexicon `us_lexicon_cache.json` of an engine's model folder, read once
// and kept as two maps from a word to its phoneme tokens, each list cut down to the tokens the engine
// can speak. One lock serializes loads and reads; a load does not wait on anything else.
class LexiconAssetCache {
public:
    using Lexicon = std::unordered_map<std::string, std::vector<std::string>>;
    struct Lexicons {
        // Looked up by the lower-cased word.
        Lexicon word;
        // Looked up by the word exactly as written.
        Lexicon caseSensitive;
    };

    static constexpr const char* fileName = "us_lexicon_cache.json";

    LexiconAssetCache() = default;

    // Loads the folder's lexicon unless one is loaded and its case-sensitive map has words (so a
    // lexicon without case-sensitive words is read again on every call). Keeps every word, each with
    // only its tokens found in `allowedTokens`, in order. Throws TTSError processingFailed:
    // - "Missing lexicon cache (expected us_lexicon_cache.json)" when the file is absent, and
    // - "us_lexicon_cache.json had no entries within the allowed token set" when the `lower` map has no
    //   words; both leave the cache as it was;
    // - "Failed to load lexicon cache: " + the reason (naming the file) when it cannot be read or is not
    //   an object with `lower` and `caseSensitive` maps of token lists; that empties the cache.
    void ensureLoaded(const std::filesystem::path& kokoroDirectory,
                      const std::set<std::string>& allowedTokens);

    // Copies of both maps as they are now (empty before a load succeeds).
    Lexicons lexicons() const;
    bool isLoaded() const;

private:
    mutable std::mutex mutex_;
    Lexicon wordToPhonemes_;
    Lexicon caseSensitiveWordToPhonemes_;
    bool isLoaded_ = false;
};

} // namespace sonqua
