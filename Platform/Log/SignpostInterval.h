#pragma once

#include <string_view>

namespace platform {

// A points-of-interest interval of a subsystem's diagnostic trace, open from construction to destruction.
// Linux has no system tracer that reads such intervals, so it records nothing; it marks where the
// traced stages begin and end.
class SignpostInterval {
public:
    SignpostInterval(std::string_view /*subsystem*/, std::string_view /*name*/) {}
    SignpostInterval(const SignpostInterval&) = delete;
    SignpostInterval& operator=(const SignpostInterval&) = delete;
};

} // namespace platform
