#pragma once

#include <cstdint>

namespace platform::onnx {

// Inputs this process converted before handing them to the runtime, in all models: those whose element
// type the graph shares but whose layout it does not (strides), and those cast to the graph's type. Its
// own header, so that what counts them sees nothing of the runtime's declarations.
struct CopyCounts {
    std::uint64_t layout = 0;
    std::uint64_t cast = 0;
};
CopyCounts copyCounts();

} // namespace platform::onnx
