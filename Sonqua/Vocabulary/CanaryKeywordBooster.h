#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Sonqua/Shared/Download/DownloadContext.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"

namespace sonqua {

class CtcTokenizer;
struct CustomVocabularyContext;

// Corrects a transcript that comes without token timings (the Canary recognizer's) with the CTC
// keyword spotter: each vocabulary term the spotter finds in the audio and the transcript lacks
// replaces the words that resemble it most, or is inserted where its detection falls in the word
// sequence. Works on whole words only. An immutable value.
class CanaryKeywordBooster {
public:
    struct Result {
        std::string text;
        // Every term with a counted detection, in ascending order.
        std::vector<std::string> detected;
        // Terms put into the text, in the order applied, each once.
        std::vector<std::string> applied;

        friend bool operator==(const Result&, const Result&) = default;
    };

    CanaryKeywordBooster(CtcKeywordSpotter spotter, std::shared_ptr<const CtcTokenizer> tokenizer,
                         float minScore, float minSimilarity, float maxSimilarity, bool insertOnMiss,
                         float insertScoreFloor);

    // Makes the 110M CTC models present in their default folder (downloading what is missing),
    // loads them and the tokenizer beside them, and spots with blank id 1024; words at 0.97 or more
    // count as already right. The first failing step's error is thrown.
    static CanaryKeywordBooster load(float minScore, float minSimilarity, bool insertOnMiss,
                                     float insertScoreFloor, const DownloadContext& context = {});

    // `audioSamples` are 16 kHz mono. Throws what the spotter throws.
    Result boost(const std::string& transcript, const std::vector<float>& audioSamples,
                 const CustomVocabularyContext& vocabulary) const;

    const CtcKeywordSpotter& spotter() const { return spotter_; }
    float minScore() const { return minScore_; }
    float minSimilarity() const { return minSimilarity_; }
    float maxSimilarity() const { return maxSimilarity_; }
    bool insertOnMiss() const { return insertOnMiss_; }
    float insertScoreFloor() const { return insertScoreFloor_; }

private:
    CtcKeywordSpotter spotter_;
    std::shared_ptr<const CtcTokenizer> tokenizer_;
    float minScore_;
    float minSimilarity_;
    float maxSimilarity_;
    bool insertOnMiss_;
    float insertScoreFloor_;
};

} // namespace sonqua
