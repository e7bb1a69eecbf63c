// Reading freedesktop desktop entries and mimeapps.list key files.
#include "Platform/Desktop/Entries/DesktopEntry.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

TEST(DesktopEntryTest, ReadsTheUnlocalizedFieldsOfTheDesktopEntryGroup) {
    // Besides the plain pairs, the text holds what a reader must cope with: a comment, a carriage
    // return after the group header, blanks around the equals sign, a translated name, a line
    // without a pair and a second group.
    std::optional<DesktopEntry> entry = parseDesktopEntry("# a comment\n"
                                                          "[Desktop Entry]\r\n"
                                                          "Type=Application\n"
                                                          "Name = Team\\sCall\n"
                                                          "Name[de]=Teamanruf\n"
                                                          "Icon=/opt/call/icon.png\n"
                                                          "StartupWMClass=TeamCall\n"
                                                          "not a pair\n"
                                                          "[Desktop Action new]\n"
                                                          "Name=New Window\n");
    ASSERT_TRUE(entry);
    // The escape \s stands for a space. Neither the German name nor the later group's "New Window"
    // may replace the value.
    EXPECT_EQ(entry->name, "Team Call");
    EXPECT_EQ(entry->icon, "/opt/call/icon.png");
    EXPECT_EQ(entry->startupWMClass, "TeamCall");
}

TEST(DesktopEntryTest, NamesStayOnOneLineWhateverTheirEscapes) {
    struct Case {
        const char* name;
        const char* expected;
    };
    // The doubled backslashes are C++ spelling, so the parser sees a backslash and a letter. A run
    // of blanks and decoded breaks shrinks to one space, and those at either end vanish. In the
    // last case an escaped backslash is followed by an ordinary n: the result keeps a backslash
    // and an n, which requires decoding from left to right, so that the second backslash isn't
    // read as the start of a new escape.
    for (const Case& each : {
             Case{"Team\\nCall", "Team Call"},
             Case{"Team\\r\\nCall", "Team Call"},
             Case{"Team \\n\\tCall", "Team Call"},
             Case{"\\nTeam Call\\n", "Team Call"},
             Case{"Team\\\\nCall", "Team\\nCall"},
         }) {
        std::optional<DesktopEntry> entry =
            parseDesktopEntry(std::string("[Desktop Entry]\nType=Application\nName=") + each.name + "\n");
        ASSERT_TRUE(entry) << each.name;
        EXPECT_EQ(entry->name, each.expected) << each.name;
    }
}

TEST(DesktopEntryTest, RefusesEntriesThatAreNoVisibleApplication) {
    struct Refused {
        const char* why;
        const char* text;
    };
    // Apart from the empty text, each sample is a valid entry spoiled in a single respect, so a
    // refusal can be traced to the reason given beside it.
    for (const Refused& refused : {
             Refused{"no group", "Type=Application\nName=A\n"},
             Refused{"no name", "[Desktop Entry]\nType=Application\n"},
             Refused{"a link", "[Desktop Entry]\nType=Link\nName=A\n"},
             Refused{"deleted", "[Desktop Entry]\nType=Application\nName=A\nHidden=true\n"},
             Refused{"empty", ""},
         }) {
        EXPECT_FALSE(parseDesktopEntry(refused.text)) << refused.why;
    }
}

TEST(DesktopEntryTest, KeyFileValueTakesTheFirstValueOfTheGroupAsked) {
    // The same key stands three times: once in a group that wasn't asked for, then twice in the
    // right one. The first of those two wins over late.desktop.
    const char* text = "[Added Associations]\n"
                       "x-scheme-handler/https=other.desktop\n"
                       "[Default Applications]\n"
                       "x-scheme-handler/https=browser.desktop;other.desktop;\n"
                       "x-scheme-handler/https=late.desktop\n";
    // The value is returned as written, with its semicolons and the trailing one; splitting the
    // list is left to the caller.
    EXPECT_EQ(keyFileValue(text, "Default Applications", "x-scheme-handler/https"),
              "browser.desktop;other.desktop;");
    // A missing key gives nullopt, which a caller can tell from a key with an empty value.
    EXPECT_EQ(keyFileValue(text, "Default Applications", "x-scheme-handler/zoommtg"), std::nullopt);
}

} // namespace
} // namespace platform
