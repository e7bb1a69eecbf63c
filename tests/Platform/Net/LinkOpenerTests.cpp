// Which links are handed to a default application, the fake that records them, and the process-wide
// opener.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Net/LinkOpener.h"
#include "Platform/Testing/FakeLinkOpener.h"
#include "Platform/Testing/LogCapture.h"

namespace platform {
namespace {

TEST(LinkOpenerTest, OnlyWellFormedWebAndMailLinksAreHandedOn) {
    for (const char* link : {"https://x", "HTTP://x", "mailto:a@b", "hTTpS://meet.example.com/j/1?pwd=a;b"}) {
        EXPECT_TRUE(LinkOpener::opens(link)) << link;
    }
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "tamsel-chat://citation/0", "x-proto:1", "",
          "https://", "https:x", "mailto:", "https://x/a b", "//x/y", "/etc/passwd"}) {
        EXPECT_FALSE(LinkOpener::opens(link)) << link;
    }
}

TEST(LinkOpenerTest, TheFakeRecordsEveryCallAndLogsRefusalsWithoutTheLink) {
    LogCapture log;
    FakeLinkOpener opener;
    EXPECT_TRUE(opener.open("https://x"));
    EXPECT_FALSE(opener.open("file:///etc/passwd"));
    opener.setNoApplication(true);
    EXPECT_FALSE(opener.open("mailto:a@b"));
    EXPECT_EQ(opener.asked(), (std::vector<std::string>{"https://x", "file:///etc/passwd", "mailto:a@b"}));
    EXPECT_EQ(opener.opened(), std::vector<std::string>{"https://x"});
    std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0], "link not opened: only http, https and mailto links are handed on");
}

TEST(LinkOpenerTest, TheInstalledOpenerFollowsWhatTheAppInstalls) {
    std::shared_ptr<LinkOpener> installed = LinkOpener::installed();
    EXPECT_FALSE(installed->open("https://x"));
    auto fake = std::make_shared<FakeLinkOpener>();
    LinkOpener::install(fake);
    EXPECT_TRUE(installed->open("https://x"));
    LinkOpener::install(nullptr);
    EXPECT_FALSE(installed->open("https://y"));
    EXPECT_EQ(fake->opened(), std::vector<std::string>{"https://x"});
}

} // namespace
} // namespace platform
