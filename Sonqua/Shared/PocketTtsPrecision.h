#pragma once

namespace sonqua {

// Chooses the flow LM step bundle of the PocketTTS engine.
enum class PocketTtsPrecision { fp16, int8 };

} // namespace sonqua
