#pragma once

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace platform {

// Allocates as std::allocator does, but making a float without a value leaves it as it is: a vector
// grown with it is not zero-filled first, for outputs that are written whole anyway (an hour of
// features is hundreds of megabytes).
struct UninitializedFloatAllocator : std::allocator<float> {
    template <class U> struct rebind {
        using other =
            std::conditional_t<std::is_same_v<U, float>, UninitializedFloatAllocator, std::allocator<U>>;
    };

    void construct(float*) noexcept {}
    template <class... Arguments> void construct(float* element, Arguments&&... arguments) {
        ::new (static_cast<void*>(element)) float(std::forward<Arguments>(arguments)...);
    }
};

// Floats whose resize() and size constructor leave the new elements unset.
using UninitializedFloats = std::vector<float, UninitializedFloatAllocator>;

} // namespace platform
