#pragma once

#include <exception>
#include <string>
#include <string_view>

namespace platform {

// An error's text as logs and users see it: what() of a std::exception, `unknown` for anything else.
inline std::string errorDescription(const std::exception_ptr& error,
                                    std::string_view unknown = "unknown error") {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& caught) {
        return caught.what();
    } catch (...) {
        return std::string(unknown);
    }
}

} // namespace platform
