// Dictating into a terminal whose program reads keys as they come and shows nothing of them (a password
// prompt, an editor's command mode): the dictation controller as the dictation-harness program on a
// private desktop with an accessibility bus, where the terminal's text can be read and stays as it was.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "tests/Desktop/Delivery/DeliveryTools.h"
#include "tests/Desktop/X11/HarnessProcess.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"
#include "tests/Support/X11Screen.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;

// X's keysym of the right Control key, the hold shortcut.
constexpr unsigned long holdShortcutKeysym = 0xffe4;
const std::string wordsTheTerminalReads = "Hello world";

// The program in the terminal: it takes keys as they come without showing them, says it is ready, keeps
// what it reads until it has as many bytes as the words, and then stays, showing nothing.
std::string silentReader(const std::filesystem::path& ready, const std::filesystem::path& read) {
    return "stty -icanon -echo; : > " + ready.string() + "; head -c " +
           std::to_string(wordsTheTerminalReads.size()) + " > " + read.string() + "; exec sleep 600";
}

// The terminal fetched the words from the clipboard, so they arrived though the terminal shows nothing
// new: pasted, and the earlier clipboard comes back.
TEST(TerminalDictationTest, WordsASilentTerminalProgramReadsArePastedNotCopied) {
    if (!testing::programInstalled("lxterminal") || !testing::programInstalled("xclip")) {
        GTEST_SKIP() << "lxterminal or xclip is not installed";
    }
    std::unique_ptr<testing::PrivateDesktop> desktop;
    TAMSEL_START_OR_SKIP(desktop, testing::PrivateDesktop, {.entered = true});
    testing::X11Screen screen;
    ASSERT_TRUE(screen.openScreen(std::getenv("DISPLAY")));
    testing::TemporaryDirectory directory;
    const std::filesystem::path tone = directory.path() / "tone.wav";
    testing::writeTone(tone, 3);
    testing::ScopedEnvironment environment;
    environment.set("TAMSEL_MIC_FIXTURE", tone.string());
    ASSERT_TRUE(testing::runToSuccess(
        {"sh", "-c", "printf %s \"$1\" | xclip -selection clipboard", "hold", "copied before"}));

    const std::filesystem::path ready = directory.path() / "ready";
    const std::filesystem::path read = directory.path() / "read";
    const pid_t terminal = testing::spawnProcess({"lxterminal", "--no-remote", "-t", "paste-target", "-e",
                                                  "sh -c '" + silentReader(ready, read) + "'"});
    ASSERT_GT(terminal, 0);
    const auto window = screen.waitForWindow("paste-target");
    ASSERT_TRUE(window);
    ASSERT_TRUE(testing::waitUntil([&] { return std::filesystem::exists(ready); }));
    screen.focus(window->id);
    // The harness reads the terminal's text at the key's press once its tree is on the bus.
    ASSERT_TRUE(testing::waitUntil([] {
        const auto destination = json::parse(testing::probeDestination({"capture"}), nullptr, false);
        return destination.is_object() && destination["focus"] == "textField";
    }));
    testing::HarnessProcess harness({"--text", "um hello world", "--no-cleanup"});
    ASSERT_EQ(harness.line(30s), "ready");
    ASSERT_EQ(json::parse(harness.line()), json::parse(R"({"idle":{}})"));

    screen.pressKey(holdShortcutKeysym);
    std::this_thread::sleep_for(1s);
    screen.releaseKey(holdShortcutKeysym);
    EXPECT_EQ(harness.nextOutcome(), json::parse(R"({"transcribing":{"stage":"speech"}})"));
    EXPECT_EQ(harness.nextOutcome(), json::parse(R"({"pasted":{"chars":11}})"));
    EXPECT_TRUE(testing::waitUntil([&] { return testing::readFile(read) == wordsTheTerminalReads; }))
        << testing::readFile(read);
    EXPECT_TRUE(testing::waitUntil([&] { return screen.clipboard() == "copied before"; }))
        << screen.clipboard();
    harness.closeInput();
    EXPECT_EQ(harness.status(), 0);
    testing::stopProcess(terminal);
    screen.closeScreen();
}

} // namespace
} // namespace tamsel
