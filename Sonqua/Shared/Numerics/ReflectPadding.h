#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sonqua {

// `samples` with `pad` values mirrored onto each end, the edge sample not repeated: [1, 2, 3, 4, 5] by
// 2 gives [3, 2, 1, 2, 3, 4, 5, 4, 3]. Where the mirror runs out (fewer samples than the pad) the far
// end sample repeats; no samples give 2 × pad zeros.
std::vector<float> reflectPad(std::span<const float> samples, std::size_t pad);

} // namespace sonqua
