/*
 * Lists the model bundles each detector needs: one for Silero, a preprocessor and a scorer for the
 * other.
 */
#include "Sonqua/Shared/Catalogue/ModelNames/VoiceActivity.h"

#include "Sonqua/Shared/Catalogue/ModelNames/NameSet.h"

namespace sonqua::ModelNames {

std::set<std::string> VAD::requiredModels() {
    return nameSet({sileroVadFile});
}

std::set<std::string> FsmnVad::requiredModels() {
    return nameSet({preprocessorFile, scorerFile});
}

} // namespace sonqua::ModelNames
