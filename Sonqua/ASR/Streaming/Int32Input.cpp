/*
 * Wraps a single number as an int32 array; elements after the first are not set here.
 */
#include "Sonqua/ASR/Streaming/Int32Input.h"

namespace sonqua {

std::shared_ptr<platform::MultiArray> Int32Input::of(std::vector<std::size_t> shape, std::int32_t value) {
    auto array = platform::MultiArray::make(std::move(shape), platform::MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = value;
    return array;
}

} // namespace sonqua
