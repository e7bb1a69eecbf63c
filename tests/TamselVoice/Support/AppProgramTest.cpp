#include "tests/TamselVoice/Support/AppProgramTest.h"

#include <algorithm>
#include <sys/wait.h>

#include "Platform/Foundation/Bundle.h"
#include "Platform/Foundation/File.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::app::testing {

bool pixelNear(unsigned long actual, unsigned long expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        const int difference = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

void AppProgramTest::SetUp() {
    std::string whyNot;
    bool missingProgram = false;
    desktop_ = tamsel::testing::PrivateDesktop::start(whyNot, missingProgram);
    if (!desktop_) {
        if (missingProgram) {
            GTEST_SKIP() << whyNot;
        }
        FAIL() << whyNot;
    }
    ASSERT_TRUE(openScreen(desktop_->display()));
}

void AppProgramTest::TearDown() {
    for (const pid_t process : launched_) {
        tamsel::testing::stopProcess(process);
    }
    closeScreen();
}

std::filesystem::path AppProgramTest::dataFolder() const {
    return home() / "data" / "com.tamselvoice.app.dev";
}

std::filesystem::path AppProgramTest::logFile() const {
    return home() / "state" / "com.tamselvoice.app.dev" / "tamsel.log";
}

bool AppProgramTest::logHas(const std::string& message) const {
    std::string text;
    try {
        text = platform::readFile(logFile());
    } catch (const std::exception&) {
        return false;
    }
    return text.find("\"message\":\"" + message) != std::string::npos;
}

namespace {

std::filesystem::path appProgram() {
    return (platform::executablePath().parent_path() / TAMSEL_VOICE_EXECUTABLE).lexically_normal();
}

} // namespace

tamsel::testing::ProcessResult AppProgramTest::run(const std::vector<std::string>& arguments) {
    std::map<std::string, std::optional<std::string>> environment{{"REGISTRY_URL", "http://127.0.0.1:9"}};
    for (const std::string& variable : desktop_->environment()) {
        const std::size_t equals = variable.find('=');
        environment.emplace(variable.substr(0, equals), variable.substr(equals + 1));
    }
    return tamsel::testing::runProcess(appProgram(), arguments, environment);
}

pid_t AppProgramTest::launch(const std::vector<std::string>& extraEnvironment,
                             const std::vector<std::string>& arguments) {
    tamsel::testing::SpawnOptions options;
    // The first of a name is the one a program reads: the test's variables come first.
    options.environment = extraEnvironment;
    const std::vector<std::string> desktop = desktop_->environment();
    options.environment.insert(options.environment.end(), desktop.begin(), desktop.end());
    // Nothing listens there: no model download reaches the network.
    options.environment.push_back("REGISTRY_URL=http://127.0.0.1:9");
    options.errorLog = home() / "stderr.log";
    std::vector<std::string> command{appProgram().string()};
    command.insert(command.end(), arguments.begin(), arguments.end());
    const pid_t process = tamsel::testing::spawnProcess(command, options);
    EXPECT_GT(process, 0);
    if (process > 0) {
        launched_.push_back(process);
    }
    return process;
}

pid_t AppProgramTest::launchAsLoginItem(const std::vector<std::string>& extraEnvironment) {
    return launch(extraEnvironment, {"--login-item"});
}

std::optional<int> AppProgramTest::exitStatus(pid_t process, std::chrono::milliseconds patience) {
    std::optional<int> status;
    waitUntil(
        [&] {
            int raw = 0;
            if (waitpid(process, &raw, WNOHANG) == process) {
                status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
                std::erase(launched_, process);
                return true;
            }
            return false;
        },
        patience);
    return status;
}

bool AppProgramTest::areaChanges(const QImage& before, const QRect& area,
                                 std::chrono::milliseconds patience) {
    const QImage was = before.copy(area);
    return waitUntil([&] { return screenImage().copy(area) != was; }, patience);
}

bool AppProgramTest::clickUntilAreaChanges(int x, int y, const QRect& area,
                                           std::chrono::milliseconds patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    do {
        const QImage before = screenImage();
        click(x, y);
        if (areaChanges(before, area, std::chrono::seconds(3))) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

std::string AppProgramTest::errorLog() const {
    return std::filesystem::exists(home() / "stderr.log") ? tamsel::testing::readFile(home() / "stderr.log")
                                                          : std::string();
}

} // namespace tamsel::app::testing
