#pragma once

#include <string>

namespace platform {

// A number as log lines and error texts write it: the shortest decimal that reads back to the same
// value, whole numbers with ".0" after them (44100 gives "44100.0"), infinities as "inf" and "-inf".
std::string decimalText(double value);
// The same at single precision, so 0.8f gives "0.8".
std::string decimalText(float value);

} // namespace platform
