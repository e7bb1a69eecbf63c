/*
 * Words the failures of the safetensors checks. The constructor builds the full description for
 * the base Error, with a prefix and for some checks the two compared sizes, while message()
 * rebuilds the bare text from the stored fields. Both go through messageFor, so the two wordings
 * stay in step.
 */
#include "Sonqua/Shared/Safetensors/SafetensorsError.h"

#include <utility>

namespace sonqua {

namespace {

// Each check uses only the arguments its text needs; the rest may hold zeros or empty strings. The
// switch has no default, so a new Case needs its own branch here, or its message is empty.
std::string messageFor(SafetensorsError::Case check, const std::string& key, std::int64_t expected,
                       std::int64_t actual, std::uint64_t headerLength, const std::string& detail) {
    const std::string quoted = "'" + key + "'";
    switch (check) {
    case SafetensorsError::tooSmall:
        return "too small";
    case SafetensorsError::headerLengthTooLarge:
        return "header length " + std::to_string(headerLength) + " exceeds Int.max";
    case SafetensorsError::headerOverflow:
        return "header overflow";
    case SafetensorsError::headerNotJson:
        return "header JSON parse failed: " + detail;
    case SafetensorsError::headerNotObject:
        return "header is not a JSON object";
    case SafetensorsError::malformedEntry:
        return "malformed entry " + quoted;
    case SafetensorsError::badShape:
        return "bad shape for " + quoted;
    case SafetensorsError::badOffsets:
        return "bad offsets for " + quoted;
    case SafetensorsError::negativeSpan:
        return "negative span for " + quoted;
    case SafetensorsError::tensorOverflowsFile:
        return "tensor " + quoted + " overflows file";
    case SafetensorsError::missingTensor:
        return "missing tensor " + quoted;
    case SafetensorsError::shapeOverflow:
        return "tensor " + quoted + ": shape overflow";
    case SafetensorsError::shapeDataMismatch:
        return "tensor " + quoted + " shape/data mismatch";
    // The actual count comes first: 5 bytes of F16 data read "5 bytes not 2-aligned".
    case SafetensorsError::misalignedData:
        return "tensor " + quoted + ": " + std::to_string(actual) + " bytes not " + std::to_string(expected) +
               "-aligned";
    case SafetensorsError::unsupportedDtype:
        return "tensor " + quoted + ": unsupported dtype " + detail;
    case SafetensorsError::expectedInt32:
        return "tensor " + quoted + ": expected I32, got " + detail;
    }
    return {};
}

// Picks the checks whose description ends with both numbers. A new Case falls under the default
// and gets no numbers. misalignedData already has them in its own text, and shapeDataMismatch
// offers them only through expected() and actual().
bool comparesSizes(SafetensorsError::Case check) {
    switch (check) {
    case SafetensorsError::tooSmall:
    case SafetensorsError::headerLengthTooLarge:
    case SafetensorsError::headerOverflow:
    case SafetensorsError::negativeSpan:
    case SafetensorsError::tensorOverflowsFile:
        return true;
    default:
        return false;
    }
}

// A 5-byte file gives "safetensors file: too small (expected 8, actual 5)".
std::string describe(SafetensorsError::Case check, const std::string& key, std::int64_t expected,
                     std::int64_t actual, std::uint64_t headerLength, const std::string& detail) {
    std::string description =
        "safetensors file: " + messageFor(check, key, expected, actual, headerLength, detail);
    if (comparesSizes(check)) {
        description += " (expected " + std::to_string(expected) + ", actual " + std::to_string(actual) + ")";
    }
    return description;
}

} // namespace

// The base is initialized before the members, so describe reads key and detail while they are
// still whole; the moves into key_ and detail_ come afterwards.
SafetensorsError::SafetensorsError(Case check, std::string key, std::int64_t expected, std::int64_t actual,
                                   std::uint64_t headerLength, std::string detail)
    : Error(describe(check, key, expected, actual, headerLength, detail)), check_(check),
      key_(std::move(key)), expected_(expected), actual_(actual), headerLength_(headerLength),
      detail_(std::move(detail)) {}

std::string SafetensorsError::message() const {
    return messageFor(check_, key_, expected_, actual_, headerLength_, detail_);
}

} // namespace sonqua
