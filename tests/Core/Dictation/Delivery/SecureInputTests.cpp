/*
 * Checks how SecureInput turns the process id reported for secure input into a holder, and how it
 * words the message about it. The fixture installs fakes for the two platform services, so a test
 * changes `input` or `applications` and then asks SecureInput, which is handed neither. One test
 * spawns a real child process and reports its id without adding an application entry for it. The
 * message test needs no services and so stands outside the fixture.
 */
#include "Core/Dictation/Delivery/SecureInput.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Input/SecureEventInput.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "tests/Support/ProcessSpawn.h"

namespace tamsel {
namespace {

using SecureInput::Holder;

// Installs fakes for one test and puts the empty ones back afterwards.
class SecureInputTests : public ::testing::Test {
protected:
    void SetUp() override {
        platform::SecureEventInput::install(input);
        platform::RunningApplications::install(applications);
    }
    void TearDown() override {
        platform::SecureEventInput::install(nullptr);
        platform::RunningApplications::install(nullptr);
    }

    // GoogleTest builds a new fixture object for each test, so neither the reported process nor
    // added applications carry over.
    std::shared_ptr<platform::FakeSecureEventInput> input =
        std::make_shared<platform::FakeSecureEventInput>();
    std::shared_ptr<platform::FakeRunningApplications> applications =
        std::make_shared<platform::FakeRunningApplications>();
};

TEST_F(SecureInputTests, TellsWhoHoldsSecureInput) {
    EXPECT_FALSE(SecureInput::isOn());
    EXPECT_EQ(SecureInput::currentHolder(), Holder::unknown());
    // Secure input can be on with process id 0, which must give unknown and not a name such as
    // "pid 0".
    input->set(true, 0);
    EXPECT_TRUE(SecureInput::isOn());
    EXPECT_EQ(SecureInput::currentHolder(), Holder::unknown());

    // Each entry offers less to name it by: a name, then only a path, whose last component is
    // used, then an empty name without a path, which leaves the process id.
    applications->add({"org.keepassxc.KeePassXC", 4242, "KeePassXC", "/usr/bin/keepassxc"});
    applications->add({std::nullopt, 4343, std::nullopt, "/opt/vault/bin/vault-gui"});
    applications->add({std::nullopt, 4444, "", std::nullopt});
    const std::vector<std::pair<std::int64_t, Holder>> cases{
        {4242, Holder::app("KeePassXC")},
        {4343, Holder::app("vault-gui")},
        {4444, Holder::app("pid 4444")},
    };
    for (const auto& [pid, expected] : cases) {
        input->set(true, pid);
        EXPECT_EQ(SecureInput::currentHolder(), expected) << pid;
    }
}

TEST_F(SecureInputTests, AProcessWithoutAWindowIsNamedByItsProgramAndADeadOneIsStuck) {
    // The 30 seconds outlast the 5 second deadline below, so the child cannot end by itself while
    // it is polled.
    const pid_t child = testing::spawnProcess({"/bin/sleep", "30"}, {});
    ASSERT_GT(child, 0);
    input->set(true, child);
    // Until the child has started its program it is still this test.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (SecureInput::currentHolder() != Holder::app("sleep") &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(SecureInput::currentHolder(), Holder::app("sleep"));
    // The fake still reports the child's id afterwards, so only the end of the process can turn
    // the answer from "sleep" into stuck.
    testing::stopProcess(child);
    EXPECT_EQ(SecureInput::currentHolder(), Holder::stuck());
    // Process 1 belongs to another user here or is this test's own init: either way it exists.
    input->set(true, 1);
    EXPECT_NE(SecureInput::currentHolder(), Holder::stuck());
}

TEST(SecureInputMessageTests, WordsTheMessage) {
    EXPECT_EQ(SecureInput::message(Holder::app("Terminal"), "Fn+Space", "Fn"),
              "Terminal is blocking Fn+Space. Hold Fn to talk instead.");
    EXPECT_EQ(SecureInput::message(Holder::app("Terminal"), "Fn+Space", std::nullopt),
              "Terminal is blocking Fn+Space.");
    // A hold key is passed here too, but the stuck message leaves it out and advises locking the
    // computer.
    EXPECT_EQ(SecureInput::message(Holder::stuck(), "Ctrl+Alt+Space", "Right Ctrl"),
              "Secure input is stuck on, so Ctrl+Alt+Space can't work. Lock your computer and unlock it to "
              "clear it.");
    EXPECT_EQ(SecureInput::message(Holder::unknown(), "Ctrl+Alt+Space", std::nullopt),
              "Secure input is on, so Ctrl+Alt+Space can't work right now.");
}

} // namespace
} // namespace tamsel
