#pragma once

namespace sonqua {

// Which capture stream audio comes from; keys per-stream tables (std::hash takes it as it is).
enum class AudioSource { microphone, system };

} // namespace sonqua
