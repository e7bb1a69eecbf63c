#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Safetensors/SafetensorsError.h"

namespace sonqua {

// One tensor of a safetensors file's header. Its span lies within the file's bytes.
struct SafetensorsEntry {
    // As written in the header ("F32", "I64", …); any text is taken.
    std::string dtype;
    std::vector<std::int64_t> shape;
    // Of the tensor's first byte, from the start of the file.
    std::size_t byteOffset = 0;
    std::size_t byteCount = 0;

    friend bool operator==(const SafetensorsEntry&, const SafetensorsEntry&) = default;
};

// The bytes of a safetensors file (8-byte little-endian header length, a JSON header naming each
// tensor's dtype, shape and data offsets, then the data) with its checked table of tensors. The
// header's "__metadata__" and entries that are not objects are left out; whether dtype and shape
// agree with the span is the caller's question.
class SafetensorsFile {
public:
    // Throws SafetensorsError naming the first failed check.
    static SafetensorsFile parse(std::string bytes);

    const std::string& bytes() const { return bytes_; }
    // By tensor name.
    const std::map<std::string, SafetensorsEntry>& entries() const { return entries_; }
    // The tensor's data bytes.
    std::string_view data(const SafetensorsEntry& entry) const;

private:
    SafetensorsFile(std::string bytes, std::map<std::string, SafetensorsEntry> entries);

    std::string bytes_;
    std::map<std::string, SafetensorsEntry> entries_;
};

} // namespace sonqua
