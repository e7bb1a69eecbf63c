#pragma once

namespace sonqua {

// The Chatterbox nano output length: the standard flow and vocoder bundles or the extended ones.
enum class ChatterboxNanoOutputCapacity { standard, extended };

} // namespace sonqua
