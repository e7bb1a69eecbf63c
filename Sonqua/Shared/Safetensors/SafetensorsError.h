#pragma once

#include <cstdint>
#include <string>

#include "Platform/Foundation/Error.h"

namespace sonqua {

// Which check of a safetensors file failed, with the values it compared. Callers that word their
// own errors put their file's name before message().
class SafetensorsError : public platform::Error {
public:
    enum class Case {
        // Fewer than the 8 bytes of the header length: expected 8, actual the file's length.
        tooSmall,
        // The header length is above the largest signed 64-bit value: expected that value, actual the
        // file's length; headerLength() holds it.
        headerLengthTooLarge,
        // The header runs past the file: expected the file's length, actual the header length.
        headerOverflow,
        // The header is not JSON with an object or array at its top; detail() is the parser's text.
        headerNotJson,
        headerNotObject,
        // An entry without a text "dtype", an array "shape" or a pair of "data_offsets".
        malformedEntry,
        // A shape value that is not a number representable as a signed 64-bit integer.
        badShape,
        // An offset that is not such a number, or a negative start.
        badOffsets,
        // The end lies before the start: expected the start, actual the end.
        negativeSpan,
        // The data runs past the file: expected the file's length, actual the absolute end (saturated
        // at the largest signed 64-bit value).
        tensorOverflowsFile,
        // The tensor reads, key() the name asked for.
        missingTensor,
        // The product of the shape exceeds the signed 64-bit range (or a dimension is negative).
        shapeOverflow,
        // The table's rows times columns differ from the values there: expected the product, actual
        // the count.
        shapeDataMismatch,
        // The byte count is no multiple of the element size: expected the size, actual the count.
        misalignedData,
        // A float read of a dtype other than F32 and F16; detail() is the dtype.
        unsupportedDtype,
        // An integer read of a dtype other than I32; detail() is the dtype.
        expectedInt32,
    };
    using enum Case;

    SafetensorsError(Case check, std::string key, std::int64_t expected, std::int64_t actual,
                     std::uint64_t headerLength = 0, std::string detail = {});

    Case check() const { return check_; }
    // The tensor's name for the entry checks; empty for the file checks.
    const std::string& key() const { return key_; }
    std::int64_t expected() const { return expected_; }
    std::int64_t actual() const { return actual_; }
    std::uint64_t headerLength() const { return headerLength_; }
    const std::string& detail() const { return detail_; }
    // What failed, without the file's name: "too small", "header length 18446744073709551615 exceeds
    // Int.max", "header overflow", "header JSON parse failed: " + detail, "header is not a JSON
    // object", "malformed entry 'k'", "bad shape for 'k'", "bad offsets for 'k'", "negative span for
    // 'k'", "tensor 'k' overflows file", "missing tensor 'k'", "tensor 'k': shape overflow", "tensor 'k'
    // shape/data mismatch", "tensor 'k': 5 bytes not 2-aligned", "tensor 'k': unsupported dtype BF16",
    // "tensor 'k': expected I32, got F32".
    std::string message() const;

private:
    Case check_;
    std::string key_;
    std::int64_t expected_;
    std::int64_t actual_;
    std::uint64_t headerLength_;
    std::string detail_;
};

} // namespace sonqua
