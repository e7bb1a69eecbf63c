#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Turns the characters of a Mandarin text into the g2pW model's integer inputs: one vocabulary id per
// character (never word pieces) between [CLS] and [SEP], padded to a fixed length. An immutable value.
class MandarinBertTokenizer {
public:
    class LoadError : public platform::Error {
    public:
        enum class Case { missingSpecialToken, emptyVocab };
        // "BERT vocab is missing required special token '<token>'"
        static LoadError missingSpecialToken(const std::string& token);
        // "BERT vocab at <path> is empty"
        static LoadError emptyVocab(const std::filesystem::path& file);
        Case errorCase() const { return case_; }

    private:
        LoadError(Case errorCase, const std::string& description)
            : platform::Error(description), case_(errorCase) {}
        Case case_;
    };

    struct Encoded {
        // Each exactly maxLength long.
        std::vector<std::int32_t> inputIds;
        std::vector<std::int32_t> attentionMask;
        std::vector<std::int32_t> tokenTypeIds;
        // Per encoded character, the index of its id in inputIds; shorter than the characters when
        // they did not fit.
        std::vector<int> tokenPositionForChar;
        bool operator==(const Encoded&) const = default;
    };

    static constexpr int defaultMaxLength = 512;

    // Throws LoadError::missingSpecialToken for the first of [CLS], [SEP], [PAD] and [UNK] it lacks.
    explicit MandarinBertTokenizer(std::unordered_map<std::string, std::int32_t> vocab);
    // "vocab.txt" of at most 16 MiB: one token per line, its id the 0-based line number (a later line
    // of a token wins). A CR before each LF is dropped and a final LF makes no empty token. Throws
    // LoadError::emptyVocab for a file without text, platform::FileError when it cannot be read or is
    // not UTF-8.
    static MandarinBertTokenizer load(const std::filesystem::path& vocabFile);

    // The first maxLength − 2 characters, each by the id of its text or [UNK]. Throws
    // std::invalid_argument for maxLength below 2.
    Encoded encode(const std::vector<std::string>& chars, int maxLength) const;

    const std::unordered_map<std::string, std::int32_t>& vocab() const { return vocab_; }
    std::int32_t clsId() const { return clsId_; }
    std::int32_t sepId() const { return sepId_; }
    std::int32_t padId() const { return padId_; }
    std::int32_t unkId() const { return unkId_; }

private:
    std::unordered_map<std::string, std::int32_t> vocab_;
    std::int32_t clsId_ = 0;
    std::int32_t sepId_ = 0;
    std::int32_t padId_ = 0;
    std::int32_t unkId_ = 0;
};

} // namespace sonqua
