// The hotkey-probe tool run as a program on a private X server.
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/Core/Dictation/Shortcuts/ShortcutTestKeys.h"
#include "tests/Desktop/X11/FocusedWindow.h"
#include "tests/Desktop/X11/X11TestServer.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;

// The probe with a pipe on its standard input and one on its standard output.
class ProbeProcess {
public:
    explicit ProbeProcess(const std::vector<std::string>& arguments) {
        int input[2];
        int output[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        std::vector<std::string> command{HOTKEY_PROBE};
        command.insert(command.end(), arguments.begin(), arguments.end());
        process_ =
            testing::spawnProcess(command, {{}, {}, {{input[0], STDIN_FILENO}, {output[1], STDOUT_FILENO}}});
        ::close(input[0]);
        ::close(output[1]);
        input_ = input[1];
        output_ = output[0];
    }
    ~ProbeProcess() {
        closeInput();
        ::close(output_);
        if (process_ > 0) {
            testing::stopProcess(process_);
        }
    }

    // The next line it prints; empty when none comes within a few seconds or it ends.
    std::string line() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            if (const auto end = buffer_.find('\n'); end != std::string::npos) {
                std::string first = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return first;
            }
            pollfd descriptor{output_, POLLIN, 0};
            if (::poll(&descriptor, 1, 50) <= 0) {
                continue;
            }
            char chunk[256];
            const ssize_t got = ::read(output_, chunk, sizeof chunk);
            if (got <= 0) {
                break;
            }
            buffer_.append(chunk, static_cast<std::size_t>(got));
        }
        return {};
    }

    void closeInput() {
        if (input_ >= 0) {
            ::close(input_);
            input_ = -1;
        }
    }
    // Its exit status once it ended; -1 when it did not end normally within a few seconds.
    int status() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (::waitpid(process_, &status, WNOHANG) == process_) {
                process_ = -1;
                return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return -1;
    }

private:
    pid_t process_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
};

TEST(HotkeyProbeTest, DescribesAShortcutAndWhatEachSlotSaysToIt) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    const std::vector<std::pair<std::string, std::vector<std::string>>> cases{
        {"ctrl+opt+space", {"text: Ctrl+Alt+Space", "hold: allowed", "toggle: allowed"}},
        {"right-ctrl",
         {"text: Right Ctrl", "hold: allowed",
          "toggle: Toggle needs a key with its modifiers, so a stray tap can't leave the mic on."}},
        {"ctrl+shift+k",
         {"text: Ctrl+Shift+K", "hold: Ctrl shortcuts belong to the app you're in. Add Alt or Super.",
          "toggle: Ctrl shortcuts belong to the app you're in. Add Alt or Super."}},
        {"hyper+a", {"no shortcut"}},
    };
    for (const auto& [spec, lines] : cases) {
        ProbeProcess probe({"describe", spec});
        for (const std::string& expected : lines) {
            EXPECT_EQ(probe.line(), expected) << spec;
        }
        EXPECT_EQ(probe.line(), "") << spec;
        EXPECT_EQ(probe.status(), lines.size() == 1 ? 1 : 0) << spec;
    }
}

TEST(HotkeyProbeTest, PrintsEachEventUntilItsInputEnds) {
    std::unique_ptr<testing::XvfbServer> server;
    TAMSEL_START_XVFB(server);
    testing::IsolatedHome home;
    std::string whyNot;
    const auto window = testing::FocusedWindow::open(whyNot);
    ASSERT_NE(window, nullptr) << whyNot;
    ProbeProcess probe({"--listening"});
    ASSERT_EQ(probe.line(), "installed");
    window->chord({testing::keys::rightCtrl});
    window->chord({testing::keys::leftCtrl, testing::keys::leftAlt, testing::keys::space});
    window->chord({testing::keys::escape});
    EXPECT_EQ(probe.line(), "holdPressed");
    EXPECT_EQ(probe.line(), "holdReleased");
    EXPECT_EQ(probe.line(), "toggled(duringHold: false)");
    EXPECT_EQ(probe.line(), "cancelled");
    probe.closeInput();
    EXPECT_EQ(probe.status(), 0);
}

} // namespace
} // namespace tamsel
