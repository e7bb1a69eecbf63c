#pragma once

#include <filesystem>

namespace tamsel {

// Where all of the user's own data lives: Application Support/<bundle identifier>/,
// holding the store file and the "Meetings" folder. The app and the command-line tool
// must agree on it, so the rule lives here, usable without opening the store.
// (The name is historical: nothing here opens a socket.)
struct ControlSocket {
    // The data folder's location; touches nothing on disk.
    static std::filesystem::path supportDirectoryPath();
    // The same location, created if missing (owner-only, 0700). Creation errors are
    // swallowed: the store reports the first visible failure when it opens.
    static std::filesystem::path supportDirectory();
};

} // namespace tamsel
