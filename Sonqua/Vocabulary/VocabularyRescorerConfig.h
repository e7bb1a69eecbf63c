#pragma once

namespace sonqua {

// How the rescorer's context-biasing weight adapts to the length of a term, and when the spotter
// may rescue a term that the words do not resemble.
class VocabularyRescorerConfig {
public:
    // Throws std::invalid_argument when referenceTokenCount is below 1: the weight divides
    // by it.
    VocabularyRescorerConfig(bool useAdaptiveThresholds, int referenceTokenCount, int shortTermCbwTaperPivot,
                             float shortTermCbwTaperExponent, float spotterRescueMinSimilarity,
                             float spotterRescueMultiWordMinSimilarity, bool spotterRescueEnabled);

    // Off: adaptiveCbw is always the base weight.
    bool useAdaptiveThresholds() const { return useAdaptiveThresholds_; }
    // Token count above which the weight grows logarithmically.
    int referenceTokenCount() const { return referenceTokenCount_; }
    // Token count below which the weight is tapered; below 2 switches the taper off.
    int shortTermCbwTaperPivot() const { return shortTermCbwTaperPivot_; }
    float shortTermCbwTaperExponent() const { return shortTermCbwTaperExponent_; }
    // Least similarities of a one-word and of a multi-word spotter rescue.
    float spotterRescueMinSimilarity() const { return spotterRescueMinSimilarity_; }
    float spotterRescueMultiWordMinSimilarity() const { return spotterRescueMultiWordMinSimilarity_; }
    bool spotterRescueEnabled() const { return spotterRescueEnabled_; }

    // The weight for a term of `tokenCount` CTC tokens: tapered by (max(n, 1) / pivot) ^
    // exponent below an active pivot, grown by 30 % of the base per doubling beyond the
    // reference count, the base otherwise.
    float adaptiveCbw(float baseCbw, int tokenCount) const;

    // The package preset: adaptive, reference 3, the rest from the environment overrides of
    // ContextBiasingConstants, read once per process on first use.
    static const VocabularyRescorerConfig& defaultConfig();

    friend bool operator==(const VocabularyRescorerConfig&, const VocabularyRescorerConfig&) = default;

private:
    bool useAdaptiveThresholds_;
    int referenceTokenCount_;
    int shortTermCbwTaperPivot_;
    float shortTermCbwTaperExponent_;
    float spotterRescueMinSimilarity_;
    float spotterRescueMultiWordMinSimilarity_;
    bool spotterRescueEnabled_;
};

} // namespace sonqua
