/*
 * Takes fmt's shortest round-trip text and marks it as a fraction if it would otherwise read as an
 * integer.
 */
#include "Platform/Text/DecimalText.h"

#include <fmt/format.h>

namespace platform {
namespace {

std::string withFraction(std::string text) {
    // "-3" becomes "-3.0"; "2.5", "1e+20" and "inf" stay.
    if (text.find_first_not_of("-0123456789") == std::string::npos) {
        text += ".0";
    }
    return text;
}

} // namespace

std::string decimalText(double value) {
    return withFraction(fmt::format("{}", value));
}

std::string decimalText(float value) {
    return withFraction(fmt::format("{}", value));
}

} // namespace platform
