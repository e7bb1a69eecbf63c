#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizer.h"

namespace sonqua::PocketTtsSynthesizer {

const AppLogger& logger() {
    static const AppLogger shared("PocketTtsSynthesizer");
    return shared;
}

} // namespace sonqua::PocketTtsSynthesizer
