#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// Text chunks to the text encoder's inputs: each text normalized (compatibility decomposition, pictographs
// dropped, fixed symbol and phrase replacements, spaces tidied, a full stop when it ends without
// punctuation), wrapped in language tags, and written as 128 symbol ids from the repository's table with
// a mask of as many ones as it has Unicode scalars (at most 128).
class Supertonic3UnicodeProcessor {
public:
    struct Encoded {
        // 128 ids per text: 0 past the text's end, -1 for a scalar the table does not cover.
        std::vector<std::vector<std::int64_t>> ids;
        // Per text a single row of 128 floats.
        std::vector<std::vector<std::vector<float>>> mask;
    };

    // Entry v is the id of the scalar of value v.
    explicit Supertonic3UnicodeProcessor(std::vector<std::int64_t> indexer);

    // One language code per text. Throws Supertonic3Error unsupportedLanguage for a code outside the 32,
    // and std::invalid_argument when the two lists differ in length.
    Encoded encode(const std::vector<std::string>& texts, const std::vector<std::string>& languages) const;

    // "<en>Hello world.</en>" for "Hello world" in "en". Never fails.
    static std::string preprocess(std::string_view text, std::string_view lang);
    // Per length a row of maxLen floats, 1.0 below min(length, maxLen).
    static std::vector<std::vector<std::vector<float>>> mask(const std::vector<std::int64_t>& lengths,
                                                             std::int64_t maxLen);

    const std::vector<std::int64_t>& indexer() const { return indexer_; }

private:
    std::vector<std::int64_t> indexer_;
};

} // namespace sonqua
