#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// Opening an application at login the freedesktop way: a desktop entry in the user's autostart folder
// that the session starts at login. The item is on while its file is there and not Hidden=true.
class AutostartLoginItem {
public:
    enum class Status { notRegistered, enabled };

    // The entry `file` starting `executable` with `arguments` (already quoted where needed).
    AutostartLoginItem(std::filesystem::path file, std::filesystem::path executable, std::string arguments);
    // $XDG_CONFIG_HOME/autostart/<identifier>.desktop, starting the running executable with `arguments`.
    static AutostartLoginItem forApplication(std::string_view identifier, std::string arguments);

    const std::filesystem::path& file() const { return file_; }

    // Read from the file at each call; an unreadable file counts as not registered.
    Status status() const;
    // Writes the entry atomically, replacing any earlier one (a Hidden one too). Throws FileError.
    void registerItem() const;
    // Removes the entry; nothing when there is none. Throws FileError.
    void unregisterItem() const;

    // `argument` as one argument of an Exec key, quoted and escaped by the Desktop Entry rules: the
    // quoting of reserved characters, "%" doubled (field codes), and the key file's escape of "\".
    static std::string execArgument(std::string_view argument);
    // The entry's text.
    std::string entryText() const;

private:
    std::filesystem::path file_;
    std::filesystem::path executable_;
    std::string arguments_;
};

} // namespace platform
