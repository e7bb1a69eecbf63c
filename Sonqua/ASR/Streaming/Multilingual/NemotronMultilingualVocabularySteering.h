#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronBatchedJointScores.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualTokenizer.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronVocabularyBias.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace sonqua {

// A stream's custom vocabulary and the bias built from it, which steers every token choice: a
// candidate whose logit plus its bonus beats the plain pick is chosen instead, and with SONQUA_BIAS_LOG
// on each such flip is traced to standard error.
class NemotronMultilingualVocabularySteering {
public:
    void setTerms(std::vector<CustomVocabularyTerm> terms) { terms_ = std::move(terms); }
    const std::vector<CustomVocabularyTerm>& terms() const { return terms_; }
    // The tokenizer and blank the traces name tokens with.
    void setTokenizer(std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer, std::int64_t blankIdx);

    // Builds the bias from the terms over the tokenizer's pieces below `vocabSize`, logging how heavy
    // weights are treated and, with `preferringLogitsStage`, that the arg-max stage is passed over.
    void rebuild(const NemotronMultilingualTokenizer& tokenizer, std::int64_t vocabSize,
                 bool preferringLogitsStage, const AppLogger& logger);
    void clearBias() { bias_.reset(); }
    bool active() const { return bias_ != nullptr; }

    // The token a float32 logits vector (any layout) chooses: the first maximum, unless a candidate's
    // logit plus its bonus beats it (the lowest id among equal scores).
    std::int64_t select(const platform::MultiArray& logits) const;
    // The same choice over one row of a batched joint's scores.
    std::size_t selectInRow(const NemotronBatchedJointScores& scores, std::size_t row,
                            std::size_t blank) const;
    void observe(std::int64_t tokenId);
    void resetMatchState();

private:
    void traceFlip(std::int64_t plain, std::int64_t picked, float plainLogit, float pickedLogit) const;

    std::vector<CustomVocabularyTerm> terms_;
    // Candidates are cached inside the bias, which a token choice reads without changing its matches.
    std::unique_ptr<NemotronVocabularyBias> bias_;
    std::shared_ptr<const NemotronMultilingualTokenizer> tokenizer_;
    std::int64_t blankIdx_ = 0;
};

} // namespace sonqua
