#include "Sonqua/Vocabulary/VocabularyBoostingSession.h"

#include "Sonqua/Vocabulary/ContextBiasingConstants.h"

namespace sonqua {

const VocabularyRescorer::Config& VocabularyBoostingSession::itnDefaultConfig() {
    static const VocabularyRescorer::Config preset(
        ContextBiasingConstants::defaultUseAdaptiveThresholds,
        ContextBiasingConstants::defaultReferenceTokenCount,
        ContextBiasingConstants::defaultShortTermCbwTaperPivot(),
        ContextBiasingConstants::defaultShortTermCbwTaperExponent(), 0.3f, 0.5f,
        ContextBiasingConstants::defaultSpotterRescueEnabled());
    return preset;
}

} // namespace sonqua
