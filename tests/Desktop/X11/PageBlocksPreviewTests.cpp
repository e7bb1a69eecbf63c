// The page-blocks-preview program on a private X server: the offer of an event 90 minutes ahead, its
// Join handed to the default application (a stub xdg-open on PATH), Record reported.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TestFiles.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;

// A link with a query, an escape and sub-delimiters, which a shell or a re-encoding would change.
constexpr const char* previewJoinLink = "https://meet.example.com/abc-defg?pwd=a%20b;c&d=$(x)";

// Drives the preview by commands on its standard input and checks its answers line by line, while
// the opened link is checked through a file that the stub writes.
TEST(PageBlocksPreviewTest, TheOfferShowsJoinAndRecordAndJoinReachesTheDefaultApplication) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    testing::IsolatedHome home;
    const std::filesystem::path stubs = home.home() / "bin";
    const std::filesystem::path opened = home.home() / "opened.txt";
    // The stub appends each argument on a line of its own, so a link split in two would show as
    // two lines. The link is an argument to printf, not its format, so its %20 stays as it is.
    testing::writeFile(stubs / "xdg-open",
                       "#!/bin/sh\nfor argument in \"$@\"; do printf '%s\\n' \"$argument\" >> '" +
                           opened.string() + "'; done\n");
    std::filesystem::permissions(stubs / "xdg-open", std::filesystem::perms::owner_all);
    // With the time set to 10:00 below, a start at 11:30 is 90 minutes away, hence "1 hr 30 min".
    nlohmann::json event{{"id", "event-1"},
                         {"title", "Quarterly planning with the whole harbour team"},
                         {"start", "2026-12-17T11:30:00Z"},
                         {"end", "2026-12-17T12:30:00Z"},
                         {"attendees", {"blue harbor", "Red Oak Grove", "ops", "4x team", "+1 555", "Dee"}},
                         {"videoURL", previewJoinLink}};
    testing::writeFile(home.home() / "event.json", event.dump());
    testing::writeFile(home.home() / "notes.md", "# Plan\n\n- [a](https://x.org)\n- <img src=x>\n");

    const char* path = std::getenv("PATH");
    // The stub's folder comes first on PATH, so it is found before an installed xdg-open, while
    // the rest still supplies the usual tools. The fixed time zone and locale keep the shown texts
    // independent of the machine.
    testing::PipedProcess preview(
        {PAGE_BLOCKS_PREVIEW, "--now", "2026-12-17T10:00:00Z", (home.home() / "event.json").string(),
         (home.home() / "notes.md").string()},
        {"PATH=" + stubs.string() + ":" + (path != nullptr ? path : "/usr/bin:/bin"), "QT_QPA_PLATFORM=xcb",
         "TZ=UTC", "LC_ALL=en_US.UTF-8"});
    ASSERT_TRUE(preview.started());
    ASSERT_EQ(preview.line(), "ready");

    preview.writeLine("describe");
    nlohmann::json shown = nlohmann::json::parse(preview.line(), nullptr, false);
    EXPECT_EQ(shown["countdown"], "Starts in 1 hr 30 min");
    EXPECT_EQ(shown["buttons"], nlohmann::json({"Join", "Record"}));
    EXPECT_EQ(shown["live"], "1:00:00");

    preview.writeLine("grab " + (home.home() / "preview.png").string());
    EXPECT_EQ(preview.line(), "grabbed");
    EXPECT_TRUE(std::filesystem::exists(home.home() / "preview.png"));

    preview.writeLine("click Join");
    // Up to 200 waits of 25 ms, about 5 s, for the stub to have been started.
    for (int wait = 0; wait < 200 && !std::filesystem::exists(opened); ++wait) {
        std::this_thread::sleep_for(25ms);
    }
    // The shell creates the file before printf writes to it, so its existence does not yet mean
    // that the link is in it. The pause also lets a further argument show up.
    std::this_thread::sleep_for(100ms);
    // The whole file is compared: the link must arrive once, unchanged and as a single argument.
    EXPECT_EQ(testing::readFile(opened), std::string(previewJoinLink) + "\n");

    preview.writeLine("click Record");
    EXPECT_EQ(preview.line(), "record");
    preview.writeLine("quit");
    EXPECT_EQ(preview.status(), 0);
}

} // namespace
} // namespace tamsel
