// The device layer's promise holds even when its event loop cannot start.
#include "Platform/Audio/AudioDeviceError.h"
#include "Platform/Audio/PulseAudio/PulseAudioDevices.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>

#include <gtest/gtest.h>

namespace platform {
namespace {

// With every file descriptor in use, the loop gets no wake-up pipe: 0 when opening the
// devices then fails with their own error, 1 for any other error, 2 when it opens.
int openDevicesWithoutFileDescriptors() {
    const rlimit few{64, 64};
    ::setrlimit(RLIMIT_NOFILE, &few);
    while (::open("/dev/null", O_RDONLY | O_CLOEXEC) >= 0) {
    }
    try {
        PulseAudioDevices::make();
    } catch (const AudioDeviceError&) {
        return 0;
    } catch (...) {
        return 1;
    }
    return 2;
}

TEST(PulseLoopTest, ALoopThatCannotStartFailsWithTheDeviceError) {
    // A process of its own, whose descriptors may all be used up.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(openDevicesWithoutFileDescriptors()), ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace platform
