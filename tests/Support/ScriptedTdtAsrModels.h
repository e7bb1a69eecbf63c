#pragma once

// The scripted TDT model set as the recognizer's model set. Header-only, so that the test
// support library itself does not depend on the speech-model package.

#include <utility>

#include "Sonqua/ASR/Models/AsrModels.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"
#include "tests/Support/ScriptedTdtModels.h"

namespace tamsel::testing {

// Options whose blank id, hidden size, decoder layers and front end are those of `version`.
inline ScriptedTdtModels::Options scriptedTdtOptions(sonqua::AsrModelVersion version,
                                                     ScriptedTdtModels::Options options = {}) {
    options.blankId = version.blankId();
    options.encoderHiddenSize = static_cast<std::size_t>(version.encoderHiddenSize());
    options.decoderLayers = static_cast<std::size_t>(version.decoderLayers());
    options.fusedEncoder = version.hasFusedEncoder();
    return options;
}

inline sonqua::AsrModels asrModels(const ScriptedTdtModels& models, sonqua::AsrModelVersion version,
                                   sonqua::Vocabulary vocabulary) {
    sonqua::AsrModels set;
    set.encoder = models.encoder();
    set.preprocessor = models.preprocessor();
    set.decoder = models.decoder();
    set.joint = models.joint();
    set.vocabulary = std::move(vocabulary);
    set.version = version;
    return set;
}

} // namespace tamsel::testing
