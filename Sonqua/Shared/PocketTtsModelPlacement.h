#pragma once

namespace sonqua {

// Where the PocketTTS models run; `aneState` uses one stateful multi-function model.
enum class PocketTtsModelPlacement { gpu, ane, aneState };

} // namespace sonqua
