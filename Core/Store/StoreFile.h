#pragma once

#include <filesystem>

namespace tamsel {

// The store file as the file system holds it, checked and secured before SQLite opens
// it, so that SQLite never creates it world-readable nor writes to a file that is no
// store.
struct StoreFile {
    StoreFile() = delete;

    // Creates the data folder if missing and narrows it to owner-only access (0700).
    // Throws StoreOpenError (readOnly) for a folder that cannot be written, or
    // platform::FileError.
    static void prepareFolder(const std::filesystem::path& directory, const std::filesystem::path& file);
    // Creates `file` in the prepared folder owner-only (0600), and refuses a file that is
    // no SQLite database or is shorter than its own header says; an empty file is a new
    // store. Throws StoreOpenError (readOnly, damaged) without changing the file, or
    // platform::FileError.
    static void prepareFile(const std::filesystem::path& file);

    // Whether `file` exists; throws platform::FileError when that cannot be told.
    static bool exists(const std::filesystem::path& file);
};

} // namespace tamsel
