/*
 * Gives a test a private desktop, starts built programs on it and reads what they leave behind:
 * windows, logs, exit statuses and stored dictations. SetUp() opens the screen on X11 only;
 * elsewhere indicatorShown() opens it when first needed. launchApp() notes each started process,
 * and TearDown() stops those not reaped yet before it takes away the screen and the desktop under
 * them.
 */
#include "tests/Support/AppOnDesktop.h"

#include <sys/wait.h>

#include "Core/Store/Store.h"
#include "Platform/Foundation/Bundle.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/TestFiles.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

// Whether `process` is a child of this process not reaped yet: one a test waited for itself is not stopped
// again, nor a process that came to have its number since.
bool unreaped(pid_t process) {
    // WNOHANG makes a child that still runs succeed too, and WNOWAIT leaves an ended one to be
    // reaped later. A child already reaped gives -1.
    siginfo_t info{};
    return ::waitid(P_PID, static_cast<id_t>(process), &info, WEXITED | WNOHANG | WNOWAIT) == 0;
}

} // namespace

void AppOnDesktop::SetUp() {
    TAMSEL_START_OR_SKIP(desktop_, PrivateDesktop, desktopOptions());
    if (desktop_->session() == PrivateDesktop::Session::x11) {
        ASSERT_TRUE(openScreen(desktop_->xDisplay()));
    }
}

// GoogleTest calls this after a skipped or failed SetUp() as well, when nothing was launched and
// `desktop_` may be null.
void AppOnDesktop::TearDown() {
    for (const pid_t process : launched_) {
        if (unreaped(process)) {
            stopProcess(process);
        }
    }
    // The connection closes while its X server still runs, because Xlib by default ends the whole
    // program when a connection breaks.
    closeScreen();
    desktop_.reset();
}

bool AppOnDesktop::logHas(const std::string& message) const {
    // The pattern has no closing quote, so "Started" also finds "Started twice". A message with
    // characters that JSON escapes must be given in its escaped form.
    return readFile(logFile()).find("\"message\":\"" + message) != std::string::npos;
}

bool AppOnDesktop::indicatorShown() {
    if (display() == nullptr) {
        // mutter's Xwayland lets in only the programs that show its cookie.
        ScopedEnvironment environment;
        // Xlib reads the cookie's path while connecting, so the variable is needed only within
        // this block. When the server cannot be reached yet the answer is false, and a later call
        // tries again.
        for (const std::string& variable : desktop_->environment()) {
            if (variable.starts_with("XAUTHORITY=")) {
                environment.set("XAUTHORITY", variable.substr(variable.find('=') + 1));
            }
        }
        if (!openScreen(desktop_->xDisplay())) {
            return false;
        }
    }
    return shownWindow("Tamsel Voice indicator").has_value();
}

std::string AppOnDesktop::appErrors() const {
    return readFile(home() / "stderr.log");
}

std::filesystem::path AppOnDesktop::builtProgram(const std::string& name) {
    return (platform::executablePath().parent_path() / name).lexically_normal();
}

void AppOnDesktop::launchApp(const std::string& program, const std::vector<std::string>& extraEnvironment,
                             const std::vector<std::string>& arguments) {
    SpawnOptions options;
    // The first of a name is the one a program reads: the test's variables come first.
    options.environment = extraEnvironment;
    const std::vector<std::string> desktop = desktop_->xwaylandQtEnvironment();
    options.environment.insert(options.environment.end(), desktop.begin(), desktop.end());
    options.errorLog = home() / "stderr.log";
    std::vector<std::string> command{builtProgram(program).string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    app_ = spawnProcess(command, options);
    // A failed assertion leaves the function here, so `launched_` holds only real process numbers.
    ASSERT_GT(app_, 0);
    launched_.push_back(app_);
}

// This reaps the process, so TearDown() leaves it alone afterwards. Ask once for each launch: a
// second call finds no such child and returns nothing after the full patience. A process killed by
// signal 9 gives 137.
std::optional<int> AppOnDesktop::exitStatus(pid_t process, std::chrono::milliseconds patience) {
    std::optional<int> status;
    waitUntil(
        [&] {
            int raw = 0;
            if (::waitpid(process, &raw, WNOHANG) == process) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                return true;
            }
            return false;
        },
        patience);
    return status;
}

ProcessResult AppOnDesktop::runTamsel(const std::vector<std::string>& arguments) const {
    return runProcess(builtProgram(TAMSEL_EXECUTABLE), arguments,
                      environmentChanges(desktop_->environment()));
}

// Up to ten dictations. A store that cannot be opened or read gives an empty list, so a test can
// poll before the app has created it.
std::vector<Dictation> AppOnDesktop::storedDictations() const {
    try {
        return Store::readOnlyAt(dataFolder()).recentDictations(10, std::nullopt);
    } catch (const std::exception&) {
        return {};
    }
}

} // namespace tamsel::testing
