#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <unordered_map>

#include "Platform/Foundation/Error.h"

namespace sonqua {

class ARPAError : public platform::Error {
public:
    enum class Case { cannotOpen };

    // "Cannot open ARPA file: " + the path.
    static ARPAError cannotOpen(std::filesystem::path path);

    Case errorCase() const { return case_; }
    const std::filesystem::path& path() const { return path_; }

private:
    ARPAError(Case errorCase, const std::string& description, std::filesystem::path path)
        : platform::Error(description), case_(errorCase), path_(std::move(path)) {}

    Case case_;
    std::filesystem::path path_;
};

// A word bigram language model read from a file in the ARPA back-off format; higher orders in the
// file are read past. Scores are natural logarithms. Immutable once loaded, so it may be scored
// from any thread.
struct ARPALanguageModel {
    struct Entry {
        float logProb = 0;
        // 0 when the file gives none.
        float backoff = 0;

        friend bool operator==(const Entry&, const Entry&) = default;
    };

    // Turns the file's base-10 logarithms into natural ones.
    static constexpr float log10ToNat = 2.3025851f;
    // A word the model does not know.
    static constexpr float unkLogProb = -23.026f;

    std::unordered_map<std::string, Entry> unigrams;
    // Previous word, then word.
    std::unordered_map<std::string, std::unordered_map<std::string, Entry>> bigrams;

    // Streams the file in chunks up to the line "\end\". A probability that does not parse skips
    // its line with a warning; a back-off that does not parse counts as 0; a line that is not UTF-8
    // ends the reading silently. Throws ARPAError::cannotOpen when the file cannot be opened.
    static ARPALanguageModel load(const std::filesystem::path& file);

    // The bigram's probability when the model has it; otherwise the word's unigram probability (or
    // unkLogProb) plus the previous word's back-off weight.
    float score(const std::string& word, const std::optional<std::string>& prev) const;

    friend bool operator==(const ARPALanguageModel&, const ARPALanguageModel&) = default;
};

} // namespace sonqua
