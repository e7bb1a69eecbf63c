#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

// The int32 inputs the streaming decoders' prediction networks take one value in: the last token ([1, 1])
// and its length ([1]).
struct Int32Input {
    // An int32 array of `shape` whose first element is `value`.
    static std::shared_ptr<platform::MultiArray> of(std::vector<std::size_t> shape, std::int32_t value);
};

} // namespace sonqua
