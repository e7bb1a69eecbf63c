#pragma once

#include <functional>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Why the command-line tool cannot read the store; the description is what it tells
// the user.
class ReadOnlyError : public platform::Error {
public:
    enum class Case {
        // No store file, or a file the app never migrated.
        noData,
        // A migration this build knows is not recorded in the file.
        needsAppLaunch,
        // The file records a migration this build does not know.
        olderThanData,
    };
    using enum Case;

    explicit ReadOnlyError(Case value);

    Case value() const { return value_; }

    friend bool operator==(const ReadOnlyError& first, const ReadOnlyError& second) {
        return first.value_ == second.value_;
    }

private:
    Case value_;
};

} // namespace tamsel

template <> struct std::hash<tamsel::ReadOnlyError> {
    std::size_t operator()(const tamsel::ReadOnlyError& error) const noexcept {
        return std::hash<tamsel::ReadOnlyError::Case>{}(error.value());
    }
};
