/*
 * Decides for each chunk whether a stream can leave it out, by comparing its loudness with a
 * threshold. The settings are shared by all gates in the process, while the run of quiet chunks
 * belongs to one gate, so chunks must be passed in stream order and once each.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSpeechGate.h"

#include "Platform/Foundation/Environment.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualLoudness.h"
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualSwitches.h"

namespace sonqua {

float NemotronMultilingualSpeechGate::rmsThreshold() {
    static const float threshold =
        NemotronMultilingualSwitches::vadRmsThreshold(platform::Environment::get("SONQUA_VAD_RMS_THRESHOLD"));
    return threshold;
}

std::int64_t NemotronMultilingualSpeechGate::hangoverChunks() {
    static const std::int64_t chunks = NemotronMultilingualSwitches::vadHangoverChunks(
        platform::Environment::get("SONQUA_VAD_HANGOVER_CHUNKS"));
    return chunks;
}

bool NemotronMultilingualSpeechGate::isQuiet(std::span<const float> samples) {
    return samples.empty() || multilingualRms(samples) < rmsThreshold();
}

bool NemotronMultilingualSpeechGate::skips(std::span<const float> chunk) {
    if (!enabled()) {
        return false;
    }
    if (!isQuiet(chunk)) {
        consecutiveQuietChunks = 0;
        return false;
    }
    // With a hangover of 3, the first two quiet chunks are still processed and the third is
    // skipped. The count is not reset by a skip, so further quiet chunks are skipped too until a
    // loud one comes.
    if (++consecutiveQuietChunks < hangoverChunks()) {
        return false;
    }
    skippedChunks += 1;
    return true;
}

} // namespace sonqua
