// Finding installed applications through the desktop entries of temporary XDG folders.
#include "Platform/Desktop/Entries/DesktopApplications.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using tamsel::testing::IsolatedHome;
using tamsel::testing::writeFile;

// The extra text lands at the end of the same group, so it must consist of whole lines with their
// own newline, such as "Hidden=true\n".
std::string applicationEntry(const std::string& name, const std::string& extra = "") {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nIcon=" + name + "-icon\n" + extra;
}

class DesktopApplicationsTest : public ::testing::Test {
protected:
    // The system-wide folders are moved below the temporary home as well. Otherwise applications
    // installed on the machine could be found and change the results.
    DesktopApplicationsTest() {
        home_.environment().set("XDG_DATA_DIRS", (home_.home() / "system").string());
        home_.environment().set("XDG_CONFIG_DIRS", (home_.home() / "etc").string());
    }
    std::filesystem::path userApps() const { return home_.dataHome() / "applications"; }
    std::filesystem::path systemApps() const { return home_.home() / "system" / "applications"; }

    IsolatedHome home_;
};

TEST_F(DesktopApplicationsTest, FindsAnEntryByFileIdOrWindowClassIgnoringASCIICase) {
    writeFile(systemApps() / "org.example.Writer.desktop", applicationEntry("Writer"));
    // A subfolder becomes part of the file id, joined with a dash: vendor/call.desktop is looked
    // up as "vendor-call".
    writeFile(systemApps() / "vendor" / "call.desktop",
              applicationEntry("Call", "StartupWMClass=TeamCall\n"));

    std::optional<DesktopEntry> byId = DesktopApplications::withIdentifier("ORG.example.writer");
    ASSERT_TRUE(byId);
    EXPECT_EQ(byId->name, "Writer");
    // The id comes back in the file's own spelling, not in that of the request.
    EXPECT_EQ(byId->fileId, "org.example.Writer");
    EXPECT_EQ(byId->icon, "Writer-icon");

    ASSERT_TRUE(DesktopApplications::withIdentifier("vendor-call"));
    std::optional<DesktopEntry> byClass = DesktopApplications::withIdentifier("teamcall");
    ASSERT_TRUE(byClass);
    EXPECT_EQ(byClass->name, "Call");
    // "call" equals the entry's name if case is ignored, but neither its id "vendor-call" nor its
    // class "TeamCall". Names play no part in this lookup.
    EXPECT_FALSE(DesktopApplications::withIdentifier("call"));
}

TEST_F(DesktopApplicationsTest, TheUserFolderHidesTheSystemEntryOfTheSameId) {
    writeFile(systemApps() / "editor.desktop", applicationEntry("System Editor"));
    writeFile(userApps() / "editor.desktop", applicationEntry("My Editor"));
    EXPECT_EQ(DesktopApplications::withIdentifier("editor")->name, "My Editor");
    // The hidden entry can't be reached by its name either, so the user's file replaces it in both
    // kinds of lookup.
    EXPECT_FALSE(DesktopApplications::named("System Editor"));

    // Hidden=true in the user's file removes the id altogether; the lookup must not fall back to
    // the system entry, which is still on disk.
    writeFile(userApps() / "editor.desktop", applicationEntry("My Editor", "Hidden=true\n"));
    EXPECT_FALSE(DesktopApplications::withIdentifier("editor"));
}

TEST_F(DesktopApplicationsTest, NamedTakesTheFirstEntryWithExactlyThatName) {
    writeFile(systemApps() / "b.desktop", applicationEntry("Meet"));
    // Written second but expected first: among equal names the file id decides, not the order of
    // creation.
    writeFile(systemApps() / "a.desktop", applicationEntry("Meet"));
    std::optional<DesktopEntry> entry = DesktopApplications::named("Meet");
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fileId, "a");
    // Unlike withIdentifier, this lookup minds case, and text that looks like a path is just a
    // name that no entry has.
    EXPECT_FALSE(DesktopApplications::named("meet"));
    EXPECT_FALSE(DesktopApplications::named("../Meet"));
}

TEST_F(DesktopApplicationsTest, SchemeHandlerFollowsTheMimeAppsListsInOrder) {
    writeFile(systemApps() / "browser.desktop", applicationEntry("Browser"));
    writeFile(systemApps() / "zoom.desktop", applicationEntry("Zoom"));
    writeFile(systemApps() / "mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=browser.desktop\n"
              "x-scheme-handler/zoommtg=zoom.desktop\n");
    // The user's choice comes first; a default that names no installed entry gives way to the next.
    writeFile(home_.configHome() / "mimeapps.list",
              "[Default Applications]\nx-scheme-handler/https=gone.desktop;zoom.desktop\n"
              "x-scheme-handler/zoommtg=gone.desktop\n");

    // The user's list is read first: gone.desktop isn't installed, so zoom.desktop after it is
    // taken, and the system's browser.desktop is never reached. The scheme is given in capitals
    // and still matches the lower-case key.
    EXPECT_EQ(DesktopApplications::schemeHandler("HTTPS")->name, "Zoom");
    // Here the user's list names nothing but gone.desktop, so the search moves on to the system
    // list and finds zoom.desktop there.
    EXPECT_EQ(DesktopApplications::schemeHandler("zoommtg")->name, "Zoom");
    EXPECT_FALSE(DesktopApplications::schemeHandler("mailto"));
}

} // namespace
} // namespace platform
