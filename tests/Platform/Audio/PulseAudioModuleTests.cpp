// The sound server the programs reach: the PulseAudio back end in a module opened on the first call, and
// what the server reads as when the module cannot be opened.
#include "Platform/Audio/PulseAudioModule.h"

#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Audio/AudioDeviceError.h"
#include "Platform/Audio/ModuleAudioClients.h"
#include "Platform/Audio/ModuleAudioDevices.h"
#include "Platform/Testing/LogCapture.h"
#include "tests/Support/PulseAudioServer.h"

namespace platform {
namespace {

// Each line of /proc/self/maps ends with the path of the file behind that mapping, if it has one.
// The slash before the name makes the whole file name match, so "xfoo.so" does not pass for
// "foo.so". When the maps cannot be read, the loop body does not run and the answer is false.
bool moduleMapped(const std::string& file) {
    std::ifstream maps("/proc/self/maps");
    for (std::string line; std::getline(maps, line);) {
        if (line.ends_with("/" + file)) {
            return true;
        }
    }
    return false;
}

TEST(PulseAudioModuleTests, TheModuleOpensOnTheFirstCallAndReachesTheServer) {
    std::string whyNot;
    const std::unique_ptr<tamsel::testing::PulseAudioServer> server =
        tamsel::testing::PulseAudioServer::start(
            {"load-module module-sine-source source_name=sine rate=48000", "set-default-source sine"},
            whyNot);
    // A machine without a sound server skips the test instead of failing it, and whyNot carries
    // the reason into the report.
    if (!server) {
        GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;
    }
    // The capture starts before the module exists, so a message logged while opening it would be
    // caught by the last check.
    LogCapture log;
    PulseAudioModule module;
    ModuleAudioDevices devices(module);
    ModuleAudioClients clients(module);

    // This is the first call through the module, so the mapping checked next must exist by the
    // time it returns.
    EXPECT_EQ(devices.defaultSourceName(), "sine");
    EXPECT_TRUE(moduleMapped(PulseAudioModule::moduleFileName));
    std::vector<std::string> names;
    for (const AudioSource& source : devices.sources()) {
        names.push_back(source.name);
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "sine"), names.end());
    EXPECT_TRUE(clients.defaultInput().has_value());
    EXPECT_NE(clients.listenToClients([] {}), nullptr);
    EXPECT_TRUE(log.messages().empty());
}

TEST(PulseAudioModuleTests, AServerWhoseModuleCannotBeOpenedReadsAsUnreachableAndSaysWhyOnce) {
    LogCapture log;
    // No library has this name, so opening fails on any machine, with or without a sound server.
    PulseAudioModule module("libtamsel_no_such_sound_module.so");
    ModuleAudioDevices devices(module);
    ModuleAudioClients clients(module);

    EXPECT_THROW(devices.sources(), AudioDeviceError);
    EXPECT_THROW(devices.sinks(), AudioDeviceError);
    EXPECT_THROW(devices.defaultSourceName(), AudioDeviceError);
    EXPECT_THROW(devices.defaultSinkName(), AudioDeviceError);
    // Nothing ever changes on a server that cannot be reached.
    EXPECT_NE(devices.subscribe([](AudioDeviceChange) {}), nullptr);
    // Making the stream succeeds even here; the failure is held back until connect, and the stream
    // then still reads as not running.
    const std::unique_ptr<RecordStream> stream = devices.makeRecordStream({});
    ASSERT_NE(stream, nullptr);
    EXPECT_THROW(stream->connect("", 4096), AudioDeviceError);
    EXPECT_FALSE(stream->isRunning());
    EXPECT_THROW(clients.clients(), AudioDeviceError);
    EXPECT_THROW(clients.runningApplications(), AudioDeviceError);
    EXPECT_THROW(clients.defaultInput(), AudioDeviceError);
    EXPECT_THROW(clients.isRunningSomewhere(0), AudioDeviceError);
    EXPECT_THROW(clients.listenToClients([] {}), AudioDeviceError);
    EXPECT_THROW(clients.listenToDefaultInput([] {}), AudioDeviceError);
    EXPECT_THROW(clients.listenToRunning(0, [] {}), AudioDeviceError);

    // All the calls above ran into the same failed module, yet the reason is logged a single time.
    // The size is asserted first because front() on an empty vector is undefined.
    const std::vector<LogEntry> entries = log.entries();
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries.front().type, LogType::error);
    EXPECT_TRUE(
        entries.front().message.starts_with("sound server unavailable: libtamsel_no_such_sound_module.so"))
        << entries.front().message;
}

} // namespace
} // namespace platform
