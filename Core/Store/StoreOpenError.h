#pragma once

#include <filesystem>

#include "Platform/Foundation/Error.h"

namespace tamsel {

// Why the app cannot open its store, in words for the user; the file is left exactly as it was.
class StoreOpenError : public platform::Error {
public:
    enum class Case {
        // The data folder or the store file cannot be written.
        readOnly,
        // The file is no SQLite database, or one cut short or damaged.
        damaged,
        // The file records a migration this build does not know: a newer app wrote it.
        newerThanApp,
    };
    using enum Case;

    StoreOpenError(Case value, std::filesystem::path file);

    Case value() const { return value_; }
    // The store file it is about.
    const std::filesystem::path& file() const { return file_; }

private:
    Case value_;
    std::filesystem::path file_;
};

} // namespace tamsel
