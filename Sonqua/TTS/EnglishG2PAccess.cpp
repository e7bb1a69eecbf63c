/*
 * Looks up the process-wide model inside each call, so building the pair loads nothing.
 */
#include "Sonqua/TTS/EnglishG2PAccess.h"

#include "Sonqua/G2P/G2PModel.h"

namespace sonqua {

EnglishG2PAccess EnglishG2PAccess::shared() {
    return {[] { G2PModel::shared().ensureModelsAvailable(); },
            [](const std::string& word) { return G2PModel::shared().phonemize(word); }};
}

} // namespace sonqua
