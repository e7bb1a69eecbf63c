#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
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

// A tensor's float values as a matrix: the last dimension the columns (1 for a scalar), every other
// dimension folded into the rows; values row-major, exactly rows × cols of them.
struct SafetensorsTable {
    std::size_t rows = 0;
    std::size_t cols = 0;
    std::vector<float> values;

    friend bool operator==(const SafetensorsTable&, const SafetensorsTable&) = default;
};

// How much of the header is checked. Permissive skips entries that are not objects, reports a header
// that is no JSON as headerNotJson and takes any number as a shape or offset (fractions cut off,
// booleans as 0 or 1). Strict lets the JSON parser's error through unchanged, refuses an entry that
// is not an object, and takes only integers, shapes non-negative.
enum class SafetensorsHeaderRules { permissive, strict };

// The bytes of a safetensors file (8-byte little-endian header length, a JSON header naming each
// tensor's dtype, shape and data offsets, then the data) with its checked table of tensors. The
// header's "__metadata__" and entries that are not objects are left out; whether dtype and shape
// agree with the span is the caller's question.
class SafetensorsFile {
public:
    // Throws SafetensorsError naming the first failed check.
    static SafetensorsFile parse(std::string bytes,
                                 SafetensorsHeaderRules rules = SafetensorsHeaderRules::permissive);
    // The whole file read, then parsed; platform::FileError when it cannot be read.
    static SafetensorsFile open(const std::filesystem::path& path,
                                SafetensorsHeaderRules rules = SafetensorsHeaderRules::permissive);

    const std::string& bytes() const { return bytes_; }
    // By tensor name.
    const std::map<std::string, SafetensorsEntry>& entries() const { return entries_; }
    // The tensor's data bytes.
    std::string_view data(const SafetensorsEntry& entry) const;

    // The tensor reads copy out of the bytes on every call and throw SafetensorsError: missingTensor,
    // misalignedData (checked before the dtype), unsupportedDtype, expectedInt32, shapeOverflow,
    // shapeDataMismatch.
    const SafetensorsEntry& entry(const std::string& name) const;
    // F32 as stored, F16 widened exactly.
    std::vector<float> floatValues(const std::string& name) const;
    // I32 only.
    std::vector<std::int32_t> int32Values(const std::string& name) const;
    // floatValues laid out by the shape, whose product must be the value count.
    SafetensorsTable table(const std::string& name) const;

private:
    SafetensorsFile(std::string bytes, std::map<std::string, SafetensorsEntry> entries);

    std::string bytes_;
    std::map<std::string, SafetensorsEntry> entries_;
};

} // namespace sonqua
