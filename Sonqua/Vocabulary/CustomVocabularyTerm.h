#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace sonqua {

// One word or name of the user's vocabulary: its wanted spelling, the other spellings and
// spoken forms that stand for it, and the token ids it is matched by. An immutable value.
class CustomVocabularyTerm {
public:
    // A minimum similarity is clamped into [0, 1]; not a number counts as 0.
    explicit CustomVocabularyTerm(std::string text, std::optional<float> weight = std::nullopt,
                                  std::optional<std::vector<std::string>> aliases = std::nullopt,
                                  std::optional<std::vector<int>> tokenIds = std::nullopt,
                                  std::optional<std::vector<int>> ctcTokenIds = std::nullopt,
                                  std::optional<float> minSimilarity = std::nullopt);

    const std::string& text() const { return text_; }
    // The boost weight; the text file format gives 10.
    const std::optional<float>& weight() const { return weight_; }
    const std::optional<std::vector<std::string>>& aliases() const { return aliases_; }
    // Ids in a recognizer's own decoder vocabulary.
    const std::optional<std::vector<int>>& tokenIds() const { return tokenIds_; }
    // Ids in the CTC keyword model's vocabulary, the ones matched against the audio.
    const std::optional<std::vector<int>>& ctcTokenIds() const { return ctcTokenIds_; }
    // Used instead of the vocabulary-wide threshold where present.
    const std::optional<float>& minSimilarity() const { return minSimilarity_; }
    // The text with full Unicode lower-casing (root locale).
    const std::string& textLowercased() const { return textLowercased_; }

    friend bool operator==(const CustomVocabularyTerm&, const CustomVocabularyTerm&) = default;

private:
    std::string text_;
    std::optional<float> weight_;
    std::optional<std::vector<std::string>> aliases_;
    std::optional<std::vector<int>> tokenIds_;
    std::optional<std::vector<int>> ctcTokenIds_;
    std::optional<float> minSimilarity_;
    std::string textLowercased_;
};

// The term object of vocabulary documents: "text" always, each optional key only when present,
// the lower-cased text never. Reading takes absent or null optional keys as absent and ignores
// unknown keys; it throws nlohmann::json::exception for a missing "text" or a mistyped value.
void to_json(nlohmann::ordered_json& json, const CustomVocabularyTerm& term);
CustomVocabularyTerm customVocabularyTermFromJSON(const nlohmann::ordered_json& json);

} // namespace sonqua
