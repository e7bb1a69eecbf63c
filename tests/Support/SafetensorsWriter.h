#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::testing {

// The bytes of a safetensors file: the header's length (8 bytes, little-endian; `declaredLength`
// when given, the header's size otherwise), the header and the data.
std::string safetensorsBytes(std::string_view header, std::string_view data);
std::string safetensorsBytes(std::uint64_t declaredLength, std::string_view header, std::string_view data);

struct SafetensorsTestTensor {
    std::string name;
    std::string dtype;
    std::vector<std::int64_t> shape;
    std::string data;
};

// A well-formed file of these tensors, their data one after the other in the order given.
std::string safetensorsBytes(const std::vector<SafetensorsTestTensor>& tensors);

// The little-endian bytes of the values.
std::string littleEndianBytes(const std::vector<float>& values);
std::string littleEndianBytes(std::int64_t value);

} // namespace tamsel::testing
