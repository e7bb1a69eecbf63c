/*
 * Checks how the login item is registered, removed and remembered, with a temporary autostart
 * folder and defaults file. Registration leaves two traces: a desktop entry on disk, which the
 * status follows, and a key in the defaults, which keeps registerOnce from registering a second
 * time. The tests compare both traces with the log lines, and read the entry's Exec value back
 * through a small parser to see what would be started.
 */
#include "TamselVoice/Shell/LoginItem.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Desktop/Entries/DesktopEntry.h"
#include "Platform/Foundation/File.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::app {
namespace {

// The Exec value's arguments as a desktop launcher reads them: quoted ones unescaped, "%%" as "%".
std::vector<std::string> launcherArguments(std::string_view exec) {
    std::vector<std::string> arguments;
    std::string current;
    bool inQuotes = false;
    // Set by a quote, so that an empty quoted argument still counts although no character was
    // collected for it.
    bool any = false;
    for (std::size_t index = 0; index < exec.size(); ++index) {
        const char c = exec[index];
        // A backslash inside quotes adds the next character as it is and steps over it, so an
        // escaped quote does not end the quoted part: "a\"b" c gives the arguments a"b and c.
        if (inQuotes && c == '\\' && index + 1 < exec.size()) {
            current += exec[++index];
        } else if (c == '"') {
            inQuotes = !inQuotes;
            any = true;
        } else if (c == '%' && index + 1 < exec.size() && exec[index + 1] == '%') {
            // Applies inside and outside quotes, so 100%% gives 100%. A single percent sign falls
            // through and is kept.
            current += '%';
            ++index;
        } else if (c == ' ' && !inQuotes) {
            // Several spaces in a row give no empty arguments, because after the first one there
            // is neither text nor a quote to report.
            if (any || !current.empty()) {
                arguments.push_back(current);
            }
            current.clear();
            any = false;
        } else {
            current += c;
        }
    }
    // The last argument has no space after it, so it is added here.
    if (any || !current.empty()) {
        arguments.push_back(current);
    }
    return arguments;
}

class LoginItemTest : public ::testing::Test {
protected:
    // Items from separate calls share the entry file and the defaults, so what one registers the
    // next one sees.
    LoginItem loginItem(bool installed) {
        return LoginItem(platform::AutostartLoginItem(file_, executable_, "--login-item"), defaults_,
                         installed);
    }
    std::vector<std::string> messages() const {
        std::vector<std::string> messages;
        for (const platform::LogEntry& entry : log_.entries()) {
            if (entry.category == "app") {
                messages.push_back(entry.message);
            }
        }
        return messages;
    }

    // Declared first because the paths and the defaults below are built from it; it is also
    // destroyed after them.
    tamsel::testing::TemporaryDirectory directory_;
    std::filesystem::path file_ = directory_.path() / "autostart" / "com.tamselvoice.app.desktop";
    // The path holds a space, an apostrophe, double quotes, a percent sign and a backslash, the
    // characters that quoting in an Exec value has to carry through.
    std::filesystem::path executable_ =
        directory_.path() / "Tamsel Voice's \"build\" 100%" / "back\\slash" / "TamselVoice";
    platform::UserDefaults defaults_{directory_.path() / "defaults.json"};
    platform::LogCapture log_;
    platform::Logger logger_{"com.tamselvoice", "app"};
};

TEST_F(LoginItemTest, AnInstalledBuildRegistersOnceAndItsEntryStartsThisExecutable) {
    LoginItem item = loginItem(true);
    EXPECT_EQ(item.status(), "notRegistered");
    item.registerOnce(logger_);
    EXPECT_EQ(item.status(), "enabled");
    EXPECT_EQ(defaults_.boolean(LoginItem::registeredKey), true);
    EXPECT_EQ(messages(), std::vector<std::string>{"login item registered: enabled"});

    const std::string text = platform::readFile(file_);
    const std::optional<std::string> exec = platform::keyFileValue(text, "Desktop Entry", "Exec");
    ASSERT_TRUE(exec.has_value());
    // Comparing the parsed arguments, not the text, leaves the choice of quoting open: the path
    // must come back unchanged, followed by the switch.
    EXPECT_EQ(launcherArguments(*exec), (std::vector<std::string>{executable_.string(), "--login-item"}));

    // With the entry gone but the key still set, registerOnce neither writes the entry again nor
    // logs a second line.
    std::filesystem::remove(file_);
    item.registerOnce(logger_);
    EXPECT_FALSE(std::filesystem::exists(file_));
    EXPECT_EQ(messages().size(), 1u);
}

TEST_F(LoginItemTest, ABuildTreeRegistersNothing) {
    loginItem(false).registerOnce(logger_);
    EXPECT_FALSE(std::filesystem::exists(file_));
    // The key has no value at all, not false, so an installed build with the same defaults could
    // still register once.
    EXPECT_EQ(defaults_.boolean(LoginItem::registeredKey), std::nullopt);
    EXPECT_TRUE(messages().empty());
}

TEST_F(LoginItemTest, TurningItOffRemovesTheEntryAndKeepsTheKey) {
    LoginItem item = loginItem(true);
    item.setEnabled(true, logger_);
    item.setEnabled(false, logger_);
    EXPECT_FALSE(std::filesystem::exists(file_));
    EXPECT_EQ(item.status(), "notRegistered");
    EXPECT_EQ(defaults_.boolean(LoginItem::registeredKey), true);
    EXPECT_EQ(messages().back(), "login item unregistered: notRegistered");
    // The key was set by setEnabled, not by registerOnce, and still holds registerOnce back: an
    // item that was turned off stays off.
    item.registerOnce(logger_);
    EXPECT_FALSE(std::filesystem::exists(file_));
}

TEST_F(LoginItemTest, AHiddenEntryIsNotRegisteredAndAFailedRegistrationIsLoggedOnly) {
    // The file exists, yet the status is "notRegistered": the entry's content counts, not its mere
    // presence.
    tamsel::testing::writeFile(file_, "[Desktop Entry]\nType=Application\nHidden=true\n");
    EXPECT_EQ(loginItem(true).status(), "notRegistered");

    // A file where the autostart folder should be makes the registration fail.
    const std::filesystem::path blocked = directory_.path() / "blocked";
    tamsel::testing::writeFile(blocked, "");
    LoginItem failing(platform::AutostartLoginItem(blocked / "entry.desktop", executable_, "--login-item"),
                      defaults_, true);
    failing.registerOnce(logger_);
    // A failure leaves the key unset, so a later registerOnce is free to try again.
    EXPECT_EQ(defaults_.boolean(LoginItem::registeredKey), std::nullopt);
    ASSERT_EQ(messages().size(), 1u);
    // A search from position 0 backwards can match only at the start, so this compares the prefix
    // and leaves the error's own wording open.
    EXPECT_EQ(messages()[0].rfind("login item registration failed: ", 0), 0u) << messages()[0];
}

} // namespace
} // namespace tamsel::app
