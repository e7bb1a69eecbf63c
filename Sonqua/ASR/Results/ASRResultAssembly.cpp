/*
 * Builds one result from parallel token data, leaving text, confidence and timings to the manager.
 * The text has to be made first, because whether it is blank feeds into the confidence.
 */
#include "Sonqua/ASR/Results/ASRResultAssembly.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"

namespace sonqua {

ASRResult assembleASRResult(const AsrManager& manager, std::span<const int> ids,
                            std::span<const std::int64_t> timestamps, std::span<const float> confidences,
                            std::span<const std::int64_t> durations, double duration, double processingTime) {
    ASRResult result;
    result.text = manager.convertTokensToText(ids);
    // Checked by code point, since a whitespace character may take several bytes in UTF-8. Empty
    // text counts as blank too.
    const auto scalars = platform::codePoints(result.text);
    const bool blank =
        std::all_of(scalars.begin(), scalars.end(), [](char32_t s) { return platform::isWhitespace(s); });
    result.confidence = manager.calculateConfidence(ids.size(), blank, confidences);
    result.duration = duration;
    result.processingTime = processingTime;
    result.tokenTimings = manager.createTokenTimings(ids, timestamps, confidences, durations);
    return result;
}

} // namespace sonqua
