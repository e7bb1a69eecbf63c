#pragma once

#include <exception>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"
#include "Sonqua/Vocabulary/BpeTokenizer.h"

namespace sonqua {

// Turns vocabulary terms into the token ids of a CTC keyword model, with the BPE tokenizer that
// ships in the model's folder. Immutable once loaded and shared by reference.
class CtcTokenizer {
public:
    class Error : public platform::Error {
    public:
        enum class Case { tokenizerNotFound, missingFile, initializationFailed, applicationSupportNotFound };

        static Error tokenizerNotFound(std::filesystem::path file);
        // For callers that check a model folder's other files; no load here throws it.
        static Error missingFile(std::string name, std::filesystem::path directory);
        static Error initializationFailed(std::exception_ptr underlying);
        // The default folder's root is always known on Linux, so this is never thrown here.
        static Error applicationSupportNotFound();

        Case errorCase() const { return case_; }
        const std::filesystem::path& path() const { return path_; }
        const std::exception_ptr& underlyingError() const { return underlying_; }

    private:
        Error(Case errorCase, const std::string& description)
            : platform::Error(description), case_(errorCase) {}

        Case case_;
        std::filesystem::path path_;
        std::exception_ptr underlying_;
    };

    // Reads `directory`/tokenizer.json. Throws tokenizerNotFound when nothing is there and
    // initializationFailed, wrapping the BPE loader's error, when it cannot be loaded.
    static std::shared_ptr<CtcTokenizer> load(const std::filesystem::path& directory);
    // The same on the 110M CTC model's default folder, Application Support/Sonqua/Models/
    // parakeet-ctc-110m-coreml.
    static std::shared_ptr<CtcTokenizer> load();

    // The text's ids with the word-boundary mark in front, as a term starting a word is spoken.
    std::vector<int> encode(std::string_view text) const;
    std::vector<int> encodeWithoutBoundary(std::string_view text) const;
    // encode's ids, then encodeWithoutBoundary's when they differ.
    std::vector<std::vector<int>> encodeVariants(std::string_view text) const;

    const BpeTokenizer& bpeTokenizer() const { return *bpeTokenizer_; }

private:
    explicit CtcTokenizer(std::shared_ptr<const BpeTokenizer> bpeTokenizer)
        : bpeTokenizer_(std::move(bpeTokenizer)) {}

    std::shared_ptr<const BpeTokenizer> bpeTokenizer_;
};

} // namespace sonqua
