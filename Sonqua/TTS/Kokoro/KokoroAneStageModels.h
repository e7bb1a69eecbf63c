#pragma once

#include <memory>

#include "Sonqua/TTS/Kokoro/KokoroAneStage.h"

namespace platform {
class Model;
}

namespace sonqua {

// Where the stage chain takes each stage's loaded model from: the model store, or a test's scripted
// models.
class KokoroAneStageModels {
public:
    virtual ~KokoroAneStageModels() = default;
    // Throws KokoroAneError modelNotLoaded with the stage's bundle name when it is not loaded.
    virtual std::shared_ptr<platform::Model> model(KokoroAneStage stage) const = 0;
};

} // namespace sonqua
