#pragma once

#include <optional>
#include <string>

namespace sonqua {

// The thresholds and defaults of vocabulary boosting, shared by the rescorer, the keyword
// spotter, the boosting session and the app's vocabulary booster. Five of them can be
// overridden through the environment for tuning without a rebuild.
struct ContextBiasingConstants {
    ContextBiasingConstants() = delete;

    static constexpr int wildcardTokenId = -1;
    static constexpr int defaultBlankId = 1024;
    static constexpr float defaultMinSpotterScore = -15.0f;
    static constexpr float defaultMinVocabCtcScore = -12.0f;
    static constexpr float ctcTemperature = 1.0f;
    static constexpr float blankBias = 0.0f;
    static constexpr float minSimilarityFloor = 0.5f;
    static constexpr float defaultMinSimilarity = 0.52f;
    static constexpr float defaultMinCombinedConfidence = 0.54f;
    static constexpr float lengthRatioThreshold = 0.75f;
    static constexpr float shortWordSimilarity = 0.8f;
    static constexpr int shortWordMaxLength = 4;
    static constexpr float stopwordSpanSimilarity = 0.85f;
    static constexpr float defaultCbw = 3.0f;
    static constexpr float defaultAlpha = 0.5f;
    static constexpr double defaultMarginSeconds = 0.1;
    static constexpr int largeVocabThreshold = 10;
    static constexpr int extraLargeVocabThreshold = 100;
    static constexpr int baselineTokenCountForThreshold = 3;
    static constexpr float thresholdRelaxationPerToken = 1.0f;
    static constexpr int defaultReferenceTokenCount = 3;
    static constexpr bool defaultUseAdaptiveThresholds = true;
    static constexpr bool useBkTree = false;
    static constexpr int bkTreeMaxDistance = 3;

    // Read from the environment on every call, so a change takes effect at once; an absent or
    // unreadable value gives the default after the variable's name.
    // SONQ_CBW_TAPER_PIVOT, default 1.
    static int defaultShortTermCbwTaperPivot();
    // SONQ_CBW_TAPER_EXP, default 2.0.
    static float defaultShortTermCbwTaperExponent();
    // SONQ_SPOTTER_MIN_SIM, default 0.0.
    static float defaultSpotterRescueMinSimilarity();
    // SONQ_SPOTTER_MIN_SIM_MULTI, default 0.0.
    static float defaultSpotterRescueMultiWordMinSimilarity();
    // SONQ_SPOTTER_RESCUE, default true.
    static bool defaultSpotterRescueEnabled();

    struct VocabSizeConfig {
        float minSimilarity = 0;
        float cbw = 0;

        friend bool operator==(const VocabSizeConfig&, const VocabSizeConfig&) = default;
    };

    // Larger vocabularies need closer matches: 0.5 up to 10 terms, 0.55 up to 100, 0.6 beyond;
    // the weight is always 4.5.
    static VocabSizeConfig rescorerConfig(int forVocabSize);

private:
    // A whole decimal number with an optional sign and nothing else, within the range of int.
    static std::optional<int> envInt(const std::string& name);
    // The whole value as a decimal floating-point number.
    static std::optional<float> envFloat(const std::string& name);
    // "1", "true", "yes", "on" and "0", "false", "no", "off" in any letter case.
    static std::optional<bool> envBool(const std::string& name);
};

} // namespace sonqua
