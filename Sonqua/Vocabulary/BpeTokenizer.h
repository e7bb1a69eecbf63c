#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Turns text into the token ids of a SentencePiece-style BPE vocabulary, read from the
// tokenizer.json of a model folder (the Hugging Face tokenizers layout, model type BPE). Pieces
// that begin a word carry the word-boundary mark U+2581. Immutable once loaded, so one tokenizer
// may serve any number of threads at once.
class BpeTokenizer {
public:
    class Error : public platform::Error {
    public:
        enum class Case { fileNotFound, invalidJSON, missingField, unsupportedTokenizerType };

        static Error fileNotFound(const std::filesystem::path& file);
        static Error invalidJSON(const std::string& text);
        static Error missingField(const std::string& name);
        static Error unsupportedTokenizerType(const std::string& name);

        Case errorCase() const { return case_; }

    private:
        Error(Case errorCase, const std::string& description)
            : platform::Error(description), case_(errorCase) {}

        Case case_;
    };

    // Reads `folder`/tokenizer.json. Throws Error for a missing file or a file without the BPE
    // model's fields, platform::FileError when it cannot be read and nlohmann::json::exception when
    // it is not JSON.
    static std::shared_ptr<BpeTokenizer> load(const std::filesystem::path& folder);

    // The text lower-cased and in NFKC, spaces written as the word-boundary mark (and one mark in
    // front when `prependWordBoundary`), split into characters and merged by the ranked merge
    // rules. A piece that is neither an added token nor in the vocabulary takes the id of "<unk>",
    // or 0 without one. `addSpecialTokens` has no effect: no special tokens are ever added.
    std::vector<int> encode(std::string_view text, bool addSpecialTokens, bool prependWordBoundary) const;
    // The id encode gives a piece the model has no token for; nothing when the files name no "<unk>".
    std::optional<int> unknownId() const;

    // Keys, merge sides and added-token contents are kept in NFC, so that pieces compare under
    // canonical equivalence.
    const std::unordered_map<std::string, int>& vocab() const { return vocab_; }
    // In file order; a rule's rank is its position.
    const std::vector<std::pair<std::string, std::string>>& merges() const { return merges_; }
    // Looked up before the vocabulary.
    const std::unordered_map<std::string, int>& addedTokens() const { return addedTokens_; }

private:
    struct PairHash {
        std::size_t operator()(const std::pair<std::string, std::string>& pair) const noexcept;
    };

    BpeTokenizer(std::unordered_map<std::string, int> vocab,
                 std::vector<std::pair<std::string, std::string>> merges,
                 std::unordered_map<std::string, int> addedTokens);

    int idOf(const std::string& piece) const;

    std::unordered_map<std::string, int> vocab_;
    std::vector<std::pair<std::string, std::string>> merges_;
    std::unordered_map<std::string, int> addedTokens_;
    // Each pair's first position in the merge list.
    std::unordered_map<std::pair<std::string, std::string>, int, PairHash> mergeRanks_;
};

} // namespace sonqua
