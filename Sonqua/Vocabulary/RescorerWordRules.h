#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace sonqua {

class AppLogger;

struct StopwordRuleResult {
    bool shouldSkip = false;
    float adjustedMinSimilarity = 0;

    friend bool operator==(const StopwordRuleResult&, const StopwordRuleResult&) = default;
};

// The rules that keep the rescorer from replacing short and common words by terms they only
// resemble. Words compare as RescorerText::normalizeForSimilarity gives them.
class RescorerWordRules {
public:
    // 122 function words and very common words that are never replaced on their own.
    static const std::unordered_set<std::string>& stopwords();
    // The 83 of them that make a span of several words need a close match.
    static const std::unordered_set<std::string>& multiWordStopwords();

    // The threshold for a one-word span: raised to at least 0.8 for a word of at most 4
    // characters that is below three quarters of the term's length. With a debug logger, a raise
    // that matters (the similarity reached the given minimum) is traced at debug level.
    static float checkLengthRatioRules(std::string_view normalizedWord, std::string_view vocabTerm,
                                       float currentSimilarity, float minSimilarity,
                                       const AppLogger* debugLogger = nullptr);
    // One word: skipped when it is a stopword. Several words: the threshold is raised to at least
    // 0.85 when one of them is a multi-word stopword, and the span is skipped when its similarity
    // stays below the threshold. With a debug logger, skips and raises are traced at debug level.
    static StopwordRuleResult checkStopwordRules(std::string_view normalizedWord, int spanLength,
                                                 const std::vector<std::string>& spanWords,
                                                 std::string_view vocabTerm, float currentSimilarity,
                                                 float minSimilarity, const AppLogger* debugLogger = nullptr);
};

} // namespace sonqua
