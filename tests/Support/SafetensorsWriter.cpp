/*
 * Assembles safetensors files in memory for tests, from tensors or from a raw header and data, and
 * turns numbers into tensor bytes.
 */
#include "tests/Support/SafetensorsWriter.h"

#include <cstring>

#include <nlohmann/json.hpp>

namespace tamsel::testing {

std::string safetensorsBytes(std::string_view header, std::string_view data) {
    return safetensorsBytes(header.size(), header, data);
}

// The declared length is written unchecked, so a test can make it disagree with the header.
std::string safetensorsBytes(std::uint64_t declaredLength, std::string_view header, std::string_view data) {
    std::string bytes;
    for (int shift = 0; shift < 64; shift += 8) {
        // Lowest byte first: 258 becomes 02 01 and six zero bytes.
        bytes += static_cast<char>((declaredLength >> shift) & 0xFF);
    }
    bytes += header;
    bytes += data;
    return bytes;
}

std::string safetensorsBytes(const std::vector<SafetensorsTestTensor>& tensors) {
    // The ordered object keeps the tensors in the order given instead of sorting their names.
    nlohmann::ordered_json header = nlohmann::ordered_json::object();
    std::string data;
    for (const SafetensorsTestTensor& tensor : tensors) {
        // Offsets count from the start of the data: 8 bytes after a 12-byte tensor get [12, 20].
        header[tensor.name] = {{"dtype", tensor.dtype},
                               {"shape", tensor.shape},
                               {"data_offsets", {data.size(), data.size() + tensor.data.size()}}};
        data += tensor.data;
    }
    return safetensorsBytes(header.dump(), data);
}

std::string littleEndianBytes(const std::vector<float>& values) {
    std::string bytes(values.size() * sizeof(float), '\0');
    std::memcpy(bytes.data(), values.data(), bytes.size());
    return bytes;
}

std::string littleEndianBytes(std::int64_t value) {
    std::string bytes(sizeof value, '\0');
    std::memcpy(bytes.data(), &value, sizeof value);
    return bytes;
}

} // namespace tamsel::testing
