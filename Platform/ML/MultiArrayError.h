/*
 * Declares the error type for multi-array layouts, storage, indexing and copies. Its constructor
 * is private, so an instance starts in one of the static factories, which ties each code to its
 * own message.
 */
#pragma once

#include <cstddef>
#include <span>
#include <string>

#include "Platform/Foundation/Error.h"
#include "Platform/ML/MultiArrayDataType.h"

namespace platform {

// A multi-array could not be made or an access fell outside it.
class MultiArrayError : public Error {
public:
    // One value per factory below; a new failure needs both an enumerator and a factory.
    enum class Code {
        invalidShape,
        invalidStrides,
        storageTooSmall,
        misalignedStorage,
        allocationFailed,
        indexOutOfRange,
        rankMismatch,
        dataTypeMismatch,
        shapeMismatch,
    };

    static MultiArrayError invalidShape(std::span<const std::size_t> shape);
    static MultiArrayError invalidStrides(std::span<const std::size_t> shape,
                                          std::span<const std::size_t> strides);
    static MultiArrayError storageTooSmall(std::size_t neededBytes, std::size_t availableBytes);
    static MultiArrayError misalignedStorage(MultiArrayDataType type);
    static MultiArrayError allocationFailed(std::size_t bytes);
    static MultiArrayError indexOutOfRange(std::size_t index, std::size_t count);
    static MultiArrayError rankMismatch(std::size_t indexRank, std::size_t rank);
    static MultiArrayError dataTypeMismatch(MultiArrayDataType expected, MultiArrayDataType actual);
    static MultiArrayError shapeMismatch(std::span<const std::size_t> source,
                                         std::span<const std::size_t> destination);

    // Lets a handler tell the cases apart without parsing the message text.
    Code code() const { return code_; }

private:
    // Not explicit, because the factories return a braced pair of code and text, which needs an
    // implicit conversion.
    MultiArrayError(Code code, const std::string& description) : Error(description), code_(code) {}

    Code code_;
};

} // namespace platform
