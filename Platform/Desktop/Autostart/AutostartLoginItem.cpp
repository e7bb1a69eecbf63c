/*
 * Starts the application at login by keeping a desktop entry in the user's autostart directory.
 * The file itself is the only state: registering writes it, unregistering removes it, and the
 * status is read from it afresh on each call.
 */
#include "Platform/Desktop/Autostart/AutostartLoginItem.h"

#include <optional>
#include <system_error>
#include <utility>

#include "Platform/Desktop/Entries/DesktopEntry.h"
#include "Platform/Foundation/AtomicFile.h"
#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/File.h"
#include "Platform/Foundation/StandardDirectories.h"

namespace platform {

namespace {

// The characters after which an Exec argument must be quoted.
constexpr std::string_view autostartReservedCharacters = " \t\n\"'\\><~|&;$*?#()`";

} // namespace

AutostartLoginItem::AutostartLoginItem(std::filesystem::path file, std::filesystem::path executable,
                                       std::string arguments)
    : file_(std::move(file)), executable_(std::move(executable)), arguments_(std::move(arguments)) {}

AutostartLoginItem AutostartLoginItem::forApplication(std::string_view identifier, std::string arguments) {
    std::filesystem::path file = StandardDirectories::config() / "autostart" / std::string(identifier);
    // Appended, not set with replace_extension, which would cut a dotted identifier:
    // com.example.app would become com.example.desktop.
    file += ".desktop";
    return AutostartLoginItem(std::move(file), executablePath(), std::move(arguments));
}

AutostartLoginItem::Status AutostartLoginItem::status() const {
    std::string text;
    try {
        text = readFile(file_);
    } catch (const std::exception&) {
        // Any read failure counts as not registered, not just a missing file.
        return Status::notRegistered;
    }
    const std::optional<std::string> hidden = keyFileValue(text, "Desktop Entry", "Hidden");
    // A missing Hidden key compares unequal to "true", so the entry counts as enabled.
    return hidden == "true" ? Status::notRegistered : Status::enabled;
}

// Escapes in two layers, and the order matters: first the Exec quoting, then the key file string.
// For example, a$b becomes "a\$b" with its quotes, then "a\\$b" in the file; a single backslash
// ends up as four.
std::string AutostartLoginItem::execArgument(std::string_view argument) {
    std::string quoted;
    // An empty argument needs quotes too, or it would vanish from the command line.
    const bool needsQuotes =
        argument.empty() || argument.find_first_of(autostartReservedCharacters) != std::string_view::npos;
    for (char c : argument) {
        if (c == '%') {
            // A lone percent sign would start a field code such as %f; doubling it is needed with
            // or without quotes.
            quoted += "%%";
            continue;
        }
        if (needsQuotes && (c == '"' || c == '`' || c == '$' || c == '\\')) {
            quoted += '\\';
        }
        quoted += c;
    }
    if (needsQuotes) {
        quoted = '"' + quoted + '"';
    }
    // The value is a key file string too, whose own escape doubles every backslash.
    std::string escaped;
    for (char c : quoted) {
        if (c == '\\') {
            escaped += "\\\\";
        } else if (c == '\n') {
            escaped += "\\n";
        } else {
            escaped += c;
        }
    }
    return escaped;
}

std::string AutostartLoginItem::entryText() const {
    std::string exec = execArgument(executable_.string());
    if (!arguments_.empty()) {
        // Added verbatim, unlike the path: the caller supplies arguments already quoted and
        // escaped, with spaces separating them.
        exec += ' ' + arguments_;
    }
    return "[Desktop Entry]\n"
           "Type=Application\n"
           "Name=Tamsel Voice\n"
           "Exec=" +
           exec +
           "\n"
           "X-GNOME-Autostart-enabled=true\n";
}

void AutostartLoginItem::registerItem() const {
    std::error_code error;
    // Directories that already exist are no error here.
    std::filesystem::create_directories(file_.parent_path(), error);
    if (error) {
        throw fileError("create", file_.parent_path(), error);
    }
    writeFileAtomically(file_, entryText());
}

void AutostartLoginItem::unregisterItem() const {
    std::error_code error;
    // Removing a file that isn't there sets no error, so unregistering twice is harmless.
    std::filesystem::remove(file_, error);
    if (error) {
        throw fileError("remove", file_, error);
    }
}

} // namespace platform
