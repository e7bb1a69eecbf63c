#pragma once

// The scripted CTC model pair as the keyword spotter's model set. Header-only, so that the test
// support library itself does not depend on the speech-model package.

#include "Sonqua/Vocabulary/CtcModels.h"
#include "tests/Support/ScriptedCtcModels.h"

namespace tamsel::testing {

// The loaded pair with the vocabulary of its pieces.
inline sonqua::CtcModels ctcModels(const ScriptedCtcModels& models,
                                   sonqua::CtcModelVariant variant = sonqua::CtcModelVariant::ctc110m) {
    std::map<int, std::string> vocabulary;
    for (std::size_t id = 0; id < models.options().pieces.size(); ++id) {
        vocabulary.emplace(static_cast<int>(id), models.options().pieces[id]);
    }
    return sonqua::CtcModels{.melSpectrogram = models.melSpectrogram(),
                             .encoder = models.encoder(),
                             .configuration = sonqua::CtcModels::defaultConfiguration(),
                             .vocabulary = std::move(vocabulary),
                             .variant = variant};
}

} // namespace tamsel::testing
