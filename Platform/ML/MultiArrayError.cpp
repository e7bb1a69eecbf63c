/*
 * Builds the errors that multi-array code throws, pairing a code for callers to branch on with a
 * message for people to read. Each factory formats the offending numbers into the text and returns
 * the error by value, leaving the throw to the caller. Shapes and strides print as bracketed
 * lists, so a rank 0 shape reads "[]".
 */
#include "Platform/ML/MultiArrayError.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

namespace platform {

MultiArrayError MultiArrayError::invalidShape(std::span<const std::size_t> shape) {
    return {Code::invalidShape, fmt::format("Multi-array shape [{}] is outside the supported rank or size",
                                            fmt::join(shape, ", "))};
}

// The parameters come shape first, but the message names the strides first, for example "strides
// [4] do not fit shape [2, 3]".
MultiArrayError MultiArrayError::invalidStrides(std::span<const std::size_t> shape,
                                                std::span<const std::size_t> strides) {
    return {Code::invalidStrides, fmt::format("Multi-array strides [{}] do not fit shape [{}]",
                                              fmt::join(strides, ", "), fmt::join(shape, ", "))};
}

// Both figures are bytes, not elements, so callers must multiply by the element size before
// calling.
MultiArrayError MultiArrayError::storageTooSmall(std::size_t neededBytes, std::size_t availableBytes) {
    return {Code::storageTooSmall, fmt::format("Multi-array layout needs {} bytes but its storage holds {}",
                                               neededBytes, availableBytes)};
}

MultiArrayError MultiArrayError::misalignedStorage(MultiArrayDataType type) {
    return {Code::misalignedStorage,
            fmt::format("Multi-array storage is not aligned for {} elements", type.name())};
}

MultiArrayError MultiArrayError::allocationFailed(std::size_t bytes) {
    return {Code::allocationFailed, fmt::format("Could not allocate {} bytes for a multi-array", bytes)};
}

MultiArrayError MultiArrayError::indexOutOfRange(std::size_t index, std::size_t count) {
    return {Code::indexOutOfRange,
            fmt::format("Index {} is outside a multi-array of {} elements", index, count)};
}

MultiArrayError MultiArrayError::rankMismatch(std::size_t indexRank, std::size_t rank) {
    return {
        Code::rankMismatch,
        fmt::format("An index of {} dimensions cannot address a multi-array of rank {}", indexRank, rank)};
}

// The order of the arguments decides the message: copyElements passes the destination's type as
// `expected` and the source's as `actual`.
MultiArrayError MultiArrayError::dataTypeMismatch(MultiArrayDataType expected, MultiArrayDataType actual) {
    return {Code::dataTypeMismatch,
            fmt::format("Expected a {} multi-array, got {}", expected.name(), actual.name())};
}

// Both arguments have the same type, so swapping them compiles and only turns the message round.
MultiArrayError MultiArrayError::shapeMismatch(std::span<const std::size_t> source,
                                               std::span<const std::size_t> destination) {
    return {Code::shapeMismatch, fmt::format("Cannot copy a multi-array of shape [{}] into one of shape [{}]",
                                             fmt::join(source, ", "), fmt::join(destination, ", "))};
}

} // namespace platform
