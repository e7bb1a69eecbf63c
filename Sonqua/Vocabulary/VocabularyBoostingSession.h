#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/ContextBiasingConstants.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

struct CtcModels;
struct TokenTiming;

// Vocabulary boosting in one call for the package's streaming recognizers: everything that does
// not depend on the audio (CTC ids for the terms, the keyword spotter, the thresholds, the
// rescorer) is prepared once; each rescore runs the CTC models over the audio and one rescoring
// pass. An immutable value; copies may be used from several threads at once.
class VocabularyBoostingSession {
public:
    // Gives terms without CTC ids the tokenizer's ids (dropping those that encode to nothing) and
    // creates the rescorer over the models' default folder. Throws the tokenizer's errors.
    // Without a configuration VocabularyRescorerConfig::defaultConfig() applies.
    VocabularyBoostingSession(const CustomVocabularyContext& vocabulary, const CtcModels& ctcModels,
                              std::optional<VocabularyRescorerConfig> config = std::nullopt);

    // Nothing when the text stands as it is: no timings or samples, no frames, a failing spotter,
    // or neither a change nor a detected term. Never throws.
    std::optional<RescoreOutput> rescore(const std::string& text,
                                         const std::vector<TokenTiming>& tokenTimings,
                                         const std::vector<float>& audioSamples) const;

    const CustomVocabularyContext& vocabulary() const { return vocabulary_; }
    const CtcKeywordSpotter& spotter() const { return spotter_; }
    const VocabularyRescorer& rescorer() const { return rescorer_; }
    const ContextBiasingConstants::VocabSizeConfig& vocabSizeConfig() const { return vocabSizeConfig_; }
    // The pass's minimum similarity: the vocabulary's own or the one its size asks for, the higher.
    float rescoringMinSimilarity() const;

    // VocabularyRescorerConfig::defaultConfig() with fixed spotter-rescue similarities of 0.3
    // for one word and 0.5 for several; the taper and the rescue switch come from the environment,
    // read once per process on first use.
    static const VocabularyRescorerConfig& itnDefaultConfig();

private:
    // Term texts of the detections by start time, each lower-cased text once.
    static std::vector<std::string>
    detectedTermTexts(const std::vector<CtcKeywordSpotter::KeywordDetection>& detections);

    AppLogger logger_;
    CustomVocabularyContext vocabulary_;
    CtcKeywordSpotter spotter_;
    VocabularyRescorer rescorer_;
    ContextBiasingConstants::VocabSizeConfig vocabSizeConfig_;
};

} // namespace sonqua
