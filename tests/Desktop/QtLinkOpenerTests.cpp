// The desktop link opener refuses every link but web and mail ones before the desktop sees it, and logs
// the refusal without the link.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Desktop/QtLinkOpener.h"
#include "Platform/Testing/LogCapture.h"

namespace platform {
namespace {

TEST(QtLinkOpenerTest, RefusesOtherLinksAndLogsWithoutThem) {
    LogCapture log;
    QtLinkOpener opener;
    for (const char* link :
         {"file:///etc/passwd", "javascript:alert(1)", "tamsel-chat://citation/0", "x-proto:1", ""}) {
        EXPECT_FALSE(opener.open(link)) << link;
    }
    std::vector<std::string> messages = log.messages();
    ASSERT_EQ(messages.size(), 5u);
    for (const std::string& message : messages) {
        EXPECT_EQ(message, "link not opened: only http, https and mailto links are handed on");
    }
}

} // namespace
} // namespace platform
