#pragma once

#include <vector>

namespace sonqua {

// Settings of the greedy token-and-duration decoder.
struct TdtConfig {
    // Carried with the settings; the greedy decoder does not read it.
    bool includeTokenDuration = true;
    // Tokens emitted at one encoder frame before the time index is forced on; also the most
    // passes of the last-window flush.
    int maxSymbolsPerStep = 10;
    // Encoder frames advanced for each duration class the joint network predicts.
    std::vector<int> durationBins{0, 1, 2, 3, 4};
    // The blank symbol of the 8192-piece vocabularies; each model version has its own.
    int blankId = 8192;
    // Carried with the settings; the greedy decoder does not read it.
    int boundarySearchFrames = 20;
    // Most tokens one decoding call records in its main loop over a 15 s window; a longer pass records as
    // many per frame.
    int maxTokensPerChunk = 150;
    // The last-window flush stops after this many blanks in a row.
    int consecutiveBlankLimit = 5;

    static const TdtConfig& defaultConfig();

    friend bool operator==(const TdtConfig&, const TdtConfig&) = default;
};

} // namespace sonqua
