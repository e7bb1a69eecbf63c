#pragma once

#include "Sonqua/Vocabulary/VocabularyRescorer.h"

namespace sonqua {

// Vocabulary boosting in one call for the package's streaming recognizers. So far it holds the
// configuration those recognizers use when their caller gives none.
class VocabularyBoostingSession {
public:
    VocabularyBoostingSession() = delete;

    // VocabularyRescorer::Config::defaultConfig() with fixed spotter-rescue similarities of 0.3
    // for one word and 0.5 for several; the taper and the rescue switch come from the environment,
    // read once per process on first use.
    static const VocabularyRescorer::Config& itnDefaultConfig();
};

} // namespace sonqua
