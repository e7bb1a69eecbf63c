#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sonqua {

// Maps phoneme strings to the ids the LuxTTS text encoder takes, as listed in the model repository's
// "tokens.txt": one line per token, the token, one tab and its id in decimal.
class LuxTtsTokenizer {
public:
    // Reads "tokens.txt". Throws LuxTtsError::tokenizerFailed when it cannot be read as UTF-8 text, a
    // line is not a token, a tab and a whole decimal id, a token occurs twice or there is no pad token "_".
    explicit LuxTtsTokenizer(const std::filesystem::path& tokensFile);

    // One id per Unicode scalar of `phonemes` that is a token, in order: a base letter and its combining
    // mark are two tokens. The unknown scalars are skipped and named once in one warning.
    std::vector<std::int64_t> tokenIds(std::string_view phonemes) const;
    // The ids of the whole strings that are tokens, in order; the others are skipped silently.
    std::vector<std::int64_t> tokenIds(const std::vector<std::string>& tokens) const;

    const std::unordered_map<std::string, std::int64_t>& tokenToId() const { return tokenToId_; }
    // The id of "_".
    std::int64_t padId() const { return padId_; }
    std::size_t vocabSize() const { return tokenToId_.size(); }

private:
    std::unordered_map<std::string, std::int64_t> tokenToId_;
    std::int64_t padId_ = 0;
};

} // namespace sonqua
