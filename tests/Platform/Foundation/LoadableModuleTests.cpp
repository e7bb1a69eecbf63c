// Opening a module beside the GLib threads of the process.
#include <gmodule.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Foundation/LoadableModule.h"

namespace platform {
namespace {

constexpr const char* fixtureModule = "libtamsel_test_gmodule_in_constructor.so";

// 0 when the fixture opens and its entry point answers while another thread loads through GModule
// during the fixture's constructor; 1 and above for each way it fails. A deadlock ends the process by
// its alarm.
int openWhileAnotherThreadLoadsThroughGModule() {
    alarm(60);
    int constructorRuns[2];
    int goAhead[2];
    if (pipe(constructorRuns) != 0 || pipe(goAhead) != 0) {
        return 1;
    }
    const std::string handshake = std::to_string(constructorRuns[1]) + "," + std::to_string(goAhead[0]);
    setenv("TAMSEL_TEST_CONSTRUCTOR_HANDSHAKE", handshake.c_str(), 1);
    std::thread glibThread([&] {
        char byte = 0;
        if (read(constructorRuns[0], &byte, 1) != 1 || write(goAhead[1], &byte, 1) != 1) {
            return;
        }
        // As a GIO module load does: GModule's lock, then the loader's.
        GModule* program = g_module_open(nullptr, G_MODULE_BIND_LOCAL);
        if (program != nullptr) {
            g_module_close(program);
        }
    });
    const ModuleEntryPoint found = openModuleEntryPoint(fixtureModule, "tamsel_test_module_entry");
    glibThread.join();
    if (found.symbol == nullptr) {
        return 2;
    }
    return reinterpret_cast<int (*)()>(found.symbol)() == 42 ? 0 : 3;
}

TEST(LoadableModuleTest, AModuleWhoseConstructorCallsGModuleOpensWhileAnotherThreadLoadsThroughIt) {
    // A fresh process, whose one module load is the fixture's.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::_Exit(openWhileAnotherThreadLoadsThroughGModule()), ::testing::ExitedWithCode(0), "");
}

TEST(LoadableModuleTest, AMissingModuleOrEntryPointIsNamedInTheFailure) {
    const ModuleEntryPoint missingModule = openModuleEntryPoint("libtamsel_no_such_module.so", "entry");
    EXPECT_EQ(missingModule.symbol, nullptr);
    EXPECT_NE(missingModule.failure.find("libtamsel_no_such_module.so"), std::string::npos)
        << missingModule.failure;

    const ModuleEntryPoint missingEntry = openModuleEntryPoint(fixtureModule, "tamsel_no_such_entry");
    EXPECT_EQ(missingEntry.symbol, nullptr);
    EXPECT_EQ(missingEntry.failure, std::string(fixtureModule) + " has no tamsel_no_such_entry");
}

} // namespace
} // namespace platform
