/*
 * Implements the fixture that runs the real program on a private desktop, with the model registry
 * pointed at a dead local address on both ways of starting it. run() waits for a command line to
 * finish, while launch() leaves the app running for the test to click and watch. Screen checks
 * work on screenshots: a picture taken before an action is compared with later ones, limited to
 * the area of interest.
 */
#include "tests/TamselVoice/Support/AppProgramTest.h"

namespace tamsel::app::testing {

bool pixelNear(unsigned long actual, unsigned long expected, int tolerance) {
    for (int shift : {0, 8, 16}) {
        // Both channels become int before the subtraction, since unsigned values would wrap below
        // zero. With a tolerance of 4, 0x10 against 0x14 gives -4 and passes, and 0x15 fails. Bits
        // above the lowest 24 are ignored.
        const int difference = int((actual >> shift) & 0xFF) - int((expected >> shift) & 0xFF);
        if (difference > tolerance || difference < -tolerance) {
            return false;
        }
    }
    return true;
}

namespace {

// Nothing listens there: no model download reaches the network.
const std::string deadRegistry = "REGISTRY_URL=http://127.0.0.1:9";

} // namespace

tamsel::testing::ProcessResult AppProgramTest::run(const std::vector<std::string>& arguments) {
    std::vector<std::string> variables{deadRegistry};
    const std::vector<std::string> desktop = desktop_->xwaylandQtEnvironment();
    variables.insert(variables.end(), desktop.begin(), desktop.end());
    return tamsel::testing::runProcess(builtProgram(TAMSEL_VOICE_EXECUTABLE), arguments,
                                       tamsel::testing::environmentChanges(variables));
}

pid_t AppProgramTest::launch(const std::vector<std::string>& extraEnvironment,
                             const std::vector<std::string>& arguments) {
    std::vector<std::string> variables = extraEnvironment;
    variables.push_back(deadRegistry);
    launchApp(TAMSEL_VOICE_EXECUTABLE, variables, arguments);
    return app_;
}

pid_t AppProgramTest::launchAsLoginItem(const std::vector<std::string>& extraEnvironment) {
    return launch(extraEnvironment, {"--login-item"});
}

bool AppProgramTest::areaChanges(const QImage& before, const QRect& area,
                                 std::chrono::milliseconds patience) {
    // The comparison is exact, so a single changed pixel in the area is enough. The picture must
    // be taken before the action, or the change may already be in it.
    const QImage was = before.copy(area);
    return waitUntil([&] { return screenImage().copy(area) != was; }, patience);
}

bool AppProgramTest::clickUntilAreaChanges(int x, int y, const QRect& area,
                                           std::chrono::milliseconds patience) {
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    // At least one click happens, even with no patience left. Each round compares with a picture
    // taken just before its own click. The deadline is checked only between rounds, so the call
    // can outlast it by about three seconds.
    do {
        const QImage before = screenImage();
        click(x, y);
        if (areaChanges(before, area, std::chrono::seconds(3))) {
            return true;
        }
    } while (std::chrono::steady_clock::now() < giveUp);
    return false;
}

} // namespace tamsel::app::testing
