/*
 * Builds the logger on first use, thread-safely, and hands later callers the same one.
 */
#include "Sonqua/ASR/Models/AsrModelsLogger.h"

namespace sonqua {

const AppLogger& asrModelsLogger() {
    static const AppLogger logger("AsrModels");
    return logger;
}

} // namespace sonqua
