#pragma once

namespace sonqua {

// The package's speech-synthesis engines, offered to callers; no engine dispatches on it.
enum class TtsBackend {
    pocketTts,
    kokoroAne,
    styletts2,
    supertonic3,
    luxtts,
    neuTts,
    murrel,
    chatterbox,
    chatterboxNano,
};

} // namespace sonqua
