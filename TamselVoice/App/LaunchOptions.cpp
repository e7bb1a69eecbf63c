/*
 * Walks the arguments from left to right, and the first one that calls for an answer decides:
 * `--help --bogus` prints the usage and returns 0, while `--bogus --help` is refused with 2. Known
 * options are only skipped, and running out of arguments gives nullopt, so the app starts.
 */
#include "TamselVoice/App/LaunchOptions.h"

#include <algorithm>
#include <array>
#include <ostream>
#include <string_view>

#include "Platform/Foundation/Bundle.h"
#include "TamselVoice/Shell/LoginItem.h"

namespace tamsel::app {
namespace {

// Qt's own options (QGuiApplication, QApplication and the X11 platform), written with one dash; Qt also
// takes them with two.
constexpr std::array<std::string_view, 16> qtOptionsWithValue{
    "-platform",    "-platformpluginpath", "-platformtheme", "-plugin",  "-qmljsdebugger", "-qwindowgeometry",
    "-qwindowicon", "-qwindowtitle",       "-session",       "-display", "-name",          "-style",
    "-stylesheet",  "-geometry",           "-title",         "-visual"};
constexpr std::array<std::string_view, 5> qtFlags{"-reverse", "-widgetcount", "-nograb", "-dograb", "-sync"};

bool contains(const auto& options, std::string_view option) {
    return std::find(options.begin(), options.end(), option) != options.end();
}

// `argument` with one leading dash where it has two.
std::string_view oneDash(std::string_view argument) {
    // Lets each table hold one spelling: `--style` becomes `-style`, and `-style` stays as it is.
    return argument.starts_with("--") ? argument.substr(1) : argument;
}

} // namespace

const std::string LaunchOptions::usageText =
    "usage: TamselVoice [--login-item]\n"
    "\n"
    "  --login-item   start in the tray, as the session's autostart does\n"
    "  --help         this text\n"
    "  --version      the app's version\n"
    "\n"
    "Qt's own options (-platform, -style, ...) are taken too.\n";

std::optional<int> LaunchOptions::answer(int argc, char** argv, std::ostream& output, std::ostream& errors) {
    for (int index = 1; index < argc; ++index) {
        const std::string_view argument = argv[index];
        if (argument == "--help" || argument == "-h") {
            output << usageText;
            return success;
        }
        if (argument == "--version") {
            const platform::Bundle& bundle = platform::Bundle::main();
            output << "Tamsel Voice " << bundle.shortVersion().value_or("?") << " ("
                   << bundle.buildVersion().value_or("?") << ")\n";
            return success;
        }
        // Compared whole, so a flag takes no value: `-sync` passes, but `-sync=1` matches neither
        // table and is refused.
        if (argument == LoginItem::launchArgument || contains(qtFlags, oneDash(argument))) {
            continue;
        }
        // Cuts the value off first: `--style=fusion` gives `--style`, then `-style`. Without "=",
        // find() returns npos and the whole argument is kept.
        const std::string_view option = oneDash(argument.substr(0, argument.find('=')));
        if (contains(qtOptionsWithValue, option)) {
            // The value is the next argument unless it came after "=".
            if (argument.find('=') == std::string_view::npos) {
                // Steps over the value so that it is not judged as an argument: in `-title
                // --help`, `--help` is the title. If the option comes last, the index passes argc
                // and the loop simply ends.
                ++index;
            }
            continue;
        }
        errors << "TamselVoice: unknown argument " << argument << "\n" << usageText;
        return usage;
    }
    return std::nullopt;
}

} // namespace tamsel::app
