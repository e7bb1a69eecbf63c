/*
 * Checks how a destination's category follows from its application id and web domain, and that
 * categories convert to and from their raw names. The table fills in just those two fields of a
 * fresh Destination before calling category(), so the result cannot depend on text or focus.
 */
#include "Core/Dictation/Destination/Destination.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

struct CategoryCase {
    std::optional<std::string> bundleID;
    std::optional<std::string> domain;
    DestinationCategory expected;
};

TEST(DestinationCategoryTests, SortsByWebSiteFirstThenByApplication) {
    const std::vector<CategoryCase> cases{
        {"com.tinyspeck.slackmacgap", std::nullopt, DestinationCategory::chat},
        {"com.microsoft.VSCode", std::nullopt, DestinationCategory::code},
        {"com.jetbrains.intellij", std::nullopt, DestinationCategory::code},
        {"com.apple.Terminal", std::nullopt, DestinationCategory::terminal},
        {"com.mitchellh.ghostty", std::nullopt, DestinationCategory::terminal},
        {"com.apple.TextEdit", std::nullopt, DestinationCategory::other},
        {"COM.APPLE.TERMINAL", std::nullopt, DestinationCategory::other},
        {std::nullopt, std::nullopt, DestinationCategory::other},
        // Linux application ids, whatever their case.
        {"org.gnome.Terminal", std::nullopt, DestinationCategory::terminal},
        {"xterm", std::nullopt, DestinationCategory::terminal},
        {"Code", std::nullopt, DestinationCategory::code},
        {"jetbrains-idea", std::nullopt, DestinationCategory::code},
        {"Slack", std::nullopt, DestinationCategory::chat},
        {"TelegramDesktop", std::nullopt, DestinationCategory::chat},
        {"gedit", std::nullopt, DestinationCategory::other},
        // The site wins over the browser.
        {"com.google.Chrome", "app.slack.com", DestinationCategory::chat},
        {"firefox", "www.github.com", DestinationCategory::code},
        {"firefox", "gist.github.com", DestinationCategory::other},
        {std::nullopt, "discord.com", DestinationCategory::chat},
        {"code", "example.org", DestinationCategory::code},
    };
    for (const CategoryCase& item : cases) {
        Destination destination;
        destination.bundleID = item.bundleID;
        destination.domain = item.domain;
        EXPECT_EQ(destination.category(), item.expected)
            << item.bundleID.value_or("(none)") << " " << item.domain.value_or("(none)");
    }
}

TEST(DestinationCategoryTests, RawValuesNameTheCases) {
    for (const auto* name : {"chat", "code", "terminal", "other"}) {
        const auto category = DestinationCategory::fromRawValue(name);
        // Stops the test here, because the next line dereferences the optional.
        ASSERT_TRUE(category) << name;
        EXPECT_EQ(category->rawValue(), name);
    }
    // Raw names match by exact case, unlike the Linux application ids above.
    EXPECT_FALSE(DestinationCategory::fromRawValue("Chat"));
}

} // namespace
} // namespace tamsel
