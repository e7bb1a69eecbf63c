/*
 * Serves one shared default configuration, built on the first call.
 */
#include "Sonqua/ASR/Decoding/TdtConfig.h"

namespace sonqua {

const TdtConfig& TdtConfig::defaultConfig() {
    static const TdtConfig config;
    return config;
}

} // namespace sonqua
