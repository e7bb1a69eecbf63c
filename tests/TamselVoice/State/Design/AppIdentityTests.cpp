// Application names and icons from the desktop entries of a temporary XDG_DATA_HOME.
#include "TamselVoice/State/Design/AppIdentity.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"

#include <filesystem>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

// Keeps the lookups away from the applications of the machine by pointing XDG_DATA_DIRS at a
// folder the fixture doesn't create. The tests install entries after identity_ exists, so they
// rely on it reading files no earlier than the first query.
class AppIdentityTest : public ::testing::Test {
protected:
    AppIdentityTest() { home_.environment().set("XDG_DATA_DIRS", (home_.home() / "none").string()); }
    std::filesystem::path entryPath(const std::string& id) const {
        return home_.dataHome() / "applications" / (id + ".desktop");
    }
    // The group header and the type are supplied here, so a case gives only the fields it is
    // about, each ending in a line feed.
    void install(const std::string& id, const std::string& fields) {
        tamsel::testing::writeFile(entryPath(id), "[Desktop Entry]\nType=Application\n" + fields);
    }

    tamsel::testing::IsolatedHome home_;
    AppIdentity identity_;
};

TEST_F(AppIdentityTest, UnknownIdentifiersAreNamedFromTheirLastPiece) {
    struct Named {
        const char* identifier;
        const char* name;
    };
    // Only the first character changes, so fooBar keeps its inner capital. A trailing dot is
    // skipped and gives "Example", while a text of dots alone has no piece and comes back whole.
    // U+01C6 must become the title case U+01C5, not the upper case U+01C4, and kana have no case
    // to change.
    for (const Named& named :
         {Named{"com.example.fooBar", "FooBar"}, Named{"nodots", "Nodots"}, Named{"...", "..."},
          Named{"com.example.", "Example"}, Named{"", ""}, Named{"org.example.\u00E9lan", "\u00C9lan"},
          Named{"org.example.e\u0301cole", "E\u0301cole"}, Named{"jp.example.\u3042\u3044", "\u3042\u3044"},
          Named{"org.example.\u01C6emal", "\u01C5emal"}}) {
        AppIdentity::Info info = identity_.bundle(named.identifier);
        EXPECT_EQ(info.name, named.name) << named.identifier;
        EXPECT_EQ(info.icon, AppIdentity::genericIcon) << named.identifier;
    }
}

TEST_F(AppIdentityTest, InstalledEntriesGiveTheirNameWithoutDotAppAndTheirIcon) {
    install("org.example.Writer", "Name=Writer.app\nIcon=writer\n");
    install("org.example.Plain", "Name=Plain\n");
    // The identifier is asked in lower case while the file has a capital W, so the match ignores
    // case.
    EXPECT_EQ(identity_.bundle("org.example.writer"), (AppIdentity::Info{"Writer", "writer"}));
    EXPECT_EQ(identity_.bundle("org.example.Plain"),
              (AppIdentity::Info{"Plain", "application-x-executable"}));
}

TEST_F(AppIdentityTest, RepeatedQueriesReadNoFile) {
    install("org.example.Writer", "Name=Writer\nIcon=writer\n");
    install("browser", "Name=Browser\nIcon=/opt/browser.png\n");
    // Makes the browser entry the default for https links, which is how any meeting link gets its
    // name.
    tamsel::testing::writeFile(home_.configHome() / "mimeapps.list",
                               "[Default Applications]\nx-scheme-handler/https=browser.desktop\n");
    EXPECT_EQ(identity_.bundle("org.example.Writer").name, "Writer");
    EXPECT_EQ(identity_.bundle("com.example.missing").name, "Missing");
    EXPECT_EQ(identity_.opening("https://meet.example.com/abc")->name, "Browser");
    EXPECT_EQ(identity_.opening("https://nowhere.example.com/x")->icon, "/opt/browser.png");
    EXPECT_EQ(identity_.named("Browser")->icon, "/opt/browser.png");
    // The misses matter as much as the hits: this one and the missing bundle must be remembered
    // too, or the entries installed below would change the answers.
    EXPECT_FALSE(identity_.named("Zoom"));

    // Installing, removing and renaming now changes no answer.
    std::filesystem::remove_all(home_.dataHome() / "applications");
    std::filesystem::remove(home_.configHome() / "mimeapps.list");
    install("com.example.missing", "Name=Now There\n");
    install("zoom", "Name=Zoom\n");
    EXPECT_EQ(identity_.bundle("org.example.Writer").name, "Writer");
    EXPECT_EQ(identity_.bundle("com.example.missing").name, "Missing");
    EXPECT_EQ(identity_.opening("https://meet.example.com/other")->name, "Browser");
    EXPECT_EQ(identity_.named("Browser")->name, "Browser");
    EXPECT_FALSE(identity_.named("Zoom"));
    // A fresh identity sees the folders as they are now.
    AppIdentity later;
    EXPECT_EQ(later.bundle("com.example.missing").name, "Now There");
    EXPECT_TRUE(later.named("Zoom"));
}

TEST_F(AppIdentityTest, LinksWithoutADefaultApplicationAndNamesStayAbsent) {
    // There is no mimeapps.list in this test, so no application is set for the scheme.
    EXPECT_FALSE(identity_.opening("zoommtg://zoom.us/join?confno=1"));
    EXPECT_FALSE(identity_.opening("not a link"));
    // Installed after the two failed link lookups and still found below, so those must not fix the
    // list of names.
    install("meet", "Name=Meet\nIcon=meet\n");
    // The name is looked up among entries, never turned into a path.
    EXPECT_FALSE(identity_.named("../meet"));
    EXPECT_EQ(identity_.named("Meet"), (AppIdentity::Info{"Meet", "meet"}));
}

} // namespace
} // namespace tamsel::app
