#pragma once

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Stored or received data that does not have the shape of the record it should hold:
// a JSON text that is no valid record, or a row with a missing or mistyped column.
// The description names the key or column, never the data itself.
class DecodingError : public platform::Error {
public:
    using platform::Error::Error;
};

} // namespace tamsel
