// A pane opens through the first settings program on PATH, with its fixed arguments and no shell.
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Desktop/DesktopPermissionPanes.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace platform {
namespace {

// Stub programs that each append their name and arguments to one record file.
class PaneStubs {
public:
    // PATH names this folder alone, so a stub added here is the only program that can be found by
    // name, whatever the machine has installed.
    PaneStubs() { environment_.set("PATH", folder_.path().string()); }

    void add(const std::string& name) {
        const std::filesystem::path stub = folder_.path() / name;
        // The script gets by with the shell's own echo and an absolute interpreter path, since
        // PATH leads to nothing else. It appends, so a second program started by mistake would add
        // a line and break the comparison. With no arguments, "$*" is empty and the space before
        // it stays, which gives "pavucontrol " with its trailing blank.
        tamsel::testing::writeFile(stub,
                                   "#!/bin/sh\necho \"" + name + " $*\" >> '" + record().string() + "'\n");
        std::filesystem::permissions(stub, std::filesystem::perms::owner_all);
    }

    std::filesystem::path record() const { return folder_.path() / "record.txt"; }

    // The record once it holds a line, or empty after two seconds.
    std::string waitForRecord() const {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (std::chrono::steady_clock::now() < deadline) {
            if (std::filesystem::exists(record())) {
                std::string text = tamsel::testing::readFile(record());
                // The shell creates the file before echo writes to it, so existence alone is too
                // early. The closing newline tells that the whole line is there.
                if (!text.empty() && text.back() == '\n') {
                    return text;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // An empty record equals none of the expected lines, so a program that never ran fails the
        // comparison instead of hanging the test.
        return {};
    }

private:
    tamsel::testing::TemporaryDirectory folder_;
    tamsel::testing::ScopedEnvironment environment_;
};

TEST(DesktopPermissionPanesTest, SystemAudioRunsTheFirstInstalledProgram) {
    struct PaneCase {
        std::vector<std::string> installed;
        std::string expected;
    };
    // With both programs installed the earlier candidate wins and gets its "sound" argument. With
    // only the second, the choice falls through to it, and it is started without arguments.
    const std::vector<PaneCase> cases = {
        {{"gnome-control-center", "pavucontrol"}, "gnome-control-center sound\n"},
        {{"pavucontrol"}, "pavucontrol \n"},
    };
    for (const PaneCase& paneCase : cases) {
        // Each case gets a new folder, so neither the programs nor the record of the case before
        // can leak into it.
        PaneStubs stubs;
        for (const std::string& name : paneCase.installed) {
            stubs.add(name);
        }
        DesktopPermissionPanes().open(PermissionPanes::Pane::systemAudio);
        EXPECT_EQ(stubs.waitForRecord(), paneCase.expected);
    }
}

TEST(DesktopPermissionPanesTest, NoInstalledProgramStartsNothing) {
    PaneStubs stubs;
    stubs.add("unrelated-tool");
    DesktopPermissionPanes().open(PermissionPanes::Pane::systemAudio);
    // Nothing signals that no program was started, so the test allows a wrongly started stub this
    // long to write its record.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_FALSE(std::filesystem::exists(stubs.record()));
}

TEST(DesktopPermissionPanesTest, EachPaneNamesItsSettingsPlace) {
    using Pane = PermissionPanes::Pane;
    EXPECT_EQ(DesktopPermissionPanes::candidates(Pane::accessibility).front(),
              (DesktopPermissionPanes::Program{"gnome-control-center", {"universal-access"}}));
    // The whole lists are compared here, fallbacks included, while the other two panes are checked
    // by their first candidate only.
    EXPECT_EQ(DesktopPermissionPanes::candidates(Pane::microphone),
              DesktopPermissionPanes::candidates(Pane::systemAudio));
    EXPECT_EQ(DesktopPermissionPanes::candidates(Pane::calendars).front(),
              (DesktopPermissionPanes::Program{"gnome-control-center", {"online-accounts"}}));
}

} // namespace
} // namespace platform
