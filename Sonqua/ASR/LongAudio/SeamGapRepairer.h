#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>
#include <vector>

#include "Sonqua/ASR/LongAudio/ChunkMerger.h"
#include "Sonqua/ASR/LongAudio/ClampedSampleReader.h"
#include "Sonqua/ASR/LongAudio/DecodedToken.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Language.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Finds long gaps between the merged tokens of a recording where its audio still holds speech,
// and decodes them once more. Reads the recording through `reader` and logs through `logger`,
// both of which must outlive it; passes the source's errors on.
class SeamGapRepairer {
public:
    SeamGapRepairer(const ClampedSampleReader& reader, const AppLogger& logger);

    // The 75th percentile of the RMS of the recording's non-silent 1280-sample blocks × 0.3,
    // within [0.0005, 0.008]; 0.008 for a silent recording.
    float adaptiveSpeechRmsThreshold() const;
    // Seconds of 80 ms blocks in [from, to) whose RMS is above the threshold.
    double speechLikeSeconds(std::int64_t from, std::int64_t to, float threshold) const;
    // Decodes one extra window over each long gap between tokens whose audio holds speech and
    // inserts what it finds inside the gap; at most 32 gaps and 3 passes per call.
    std::vector<DecodedToken> repairSeamGaps(std::vector<DecodedToken> tokens, const AsrManager& worker,
                                             int decoderLayers, std::int64_t maxModelSamples,
                                             double minGapSeconds, float speechRmsThreshold,
                                             const std::optional<ChunkMerger::TokenIdSet>& spliceSafeTokenIds,
                                             const Vocabulary& vocabulary, std::optional<Language> language,
                                             std::stop_token stop = {}) const;

private:
    std::vector<DecodedToken> gapTokens(const std::vector<DecodedToken>& tokens, std::size_t gapIndex,
                                        std::int64_t gapStartFrame, std::int64_t gapEndFrame,
                                        std::int64_t repairWindow, const AsrManager& worker,
                                        int decoderLayers, std::int64_t maxModelSamples,
                                        const std::optional<ChunkMerger::TokenIdSet>& spliceSafeTokenIds,
                                        const Vocabulary& vocabulary, std::optional<Language> language,
                                        const std::stop_token& stop) const;

    const ClampedSampleReader& reader_;
    const AppLogger& logger_;
};

} // namespace sonqua
