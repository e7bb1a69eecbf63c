#pragma once

#include <string>
#include <string_view>

#include "Platform/Text/UserLocale.h"

namespace tamsel::testing {

// Formats in `identifier` for the life of the scope, then in the locale before it.
class ScopedUserLocale {
public:
    explicit ScopedUserLocale(std::string_view identifier) : previous_(platform::userLocaleIdentifier()) {
        platform::setUserLocale(identifier);
    }
    ~ScopedUserLocale() { platform::setUserLocale(previous_); }
    ScopedUserLocale(const ScopedUserLocale&) = delete;
    ScopedUserLocale& operator=(const ScopedUserLocale&) = delete;

private:
    std::string previous_;
};

} // namespace tamsel::testing
