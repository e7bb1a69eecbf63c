#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace sonqua {

class CtcModelVariant;
struct CtcModels;

// A vocabulary: its terms, in the order given, and the thresholds that travel with them.
struct CustomVocabularyContext {
    // Every value is given: the defaults below are the file loaders' alone.
    CustomVocabularyContext(std::vector<CustomVocabularyTerm> vocabularyTerms, float biasingAlpha,
                            float ctcScoreThreshold, float similarityThreshold,
                            float combinedConfidenceThreshold, int shortestTermLength)
        : terms(std::move(vocabularyTerms)), alpha(biasingAlpha), minCtcScore(ctcScoreThreshold),
          minSimilarity(similarityThreshold), minCombinedConfidence(combinedConfidenceThreshold),
          minTermLength(shortestTermLength) {}

    std::vector<CustomVocabularyTerm> terms;
    // Biasing weight.
    float alpha;
    float minCtcScore;
    // The least similarity between a term and the words it may replace.
    float minSimilarity;
    float minCombinedConfidence;
    // The shortest term text, in characters, that the spotter and the rescorer consider.
    int minTermLength;

    friend bool operator==(const CustomVocabularyContext&, const CustomVocabularyContext&) = default;

    // The loaders give absent thresholds these values.
    static constexpr float defaultAlpha = 0.5f;
    static constexpr float defaultMinCtcScore = -12.0f;
    static constexpr float defaultMinSimilarity = 0.52f;
    static constexpr float defaultMinCombinedConfidence = 0.54f;
    static constexpr int defaultMinTermLength = 3;

    // A JSON document when the first byte that is not a space, tab, line feed or carriage return
    // is "{"; the text format otherwise (an empty file included).
    static CustomVocabularyContext loadVocabularyFile(const std::filesystem::path& file);
    // A JSON vocabulary document. Every term and alias is sanitized; the sanitizer's warnings
    // about a term text, and terms left empty by it, are logged and the latter skipped. Throws
    // platform::FileError when the file cannot be read and nlohmann::json::exception when it is
    // not a valid document.
    static CustomVocabularyContext load(const std::filesystem::path& file);
    // One term per line: "term" or "term: alias, alias"; lines beginning with "#" are comments.
    // Terms get weight 10 and the default thresholds; nothing is logged. Throws
    // platform::FileError when the file cannot be read or is not UTF-8.
    static CustomVocabularyContext loadFromSimpleFormat(const std::filesystem::path& file);

    // Makes the variant's CTC models present in their default folder (downloading what is missing)
    // and loads them, reads the vocabulary file at `path` and gives every term the CTC tokenizer's
    // ids for its text, replacing any ids the file had and dropping its decoder ids; a term whose
    // tokenization is empty is dropped. The first failing step's error ends the load.
    static std::pair<CustomVocabularyContext, CtcModels>
    loadWithCtcTokens(const std::string& path, CtcModelVariant ctcVariant,
                      const DownloadContext& context = {});

    struct TokenizingResult;

    // Gives each term without CTC token ids the ids `tokenize` makes of its text; a term whose
    // tokenization is empty is dropped. Terms that already have ids stay as they are.
    TokenizingResult
    tokenizingMissingCtcTokens(const std::function<std::vector<int>(const std::string&)>& tokenize) const;
};

struct CustomVocabularyContext::TokenizingResult {
    CustomVocabularyContext context;
    // Terms that were given ids.
    int tokenized = 0;
    // Texts of the terms whose tokenization was empty, in term order.
    std::vector<std::string> dropped;
};

} // namespace sonqua
