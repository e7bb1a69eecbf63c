// Pasting through the remote-desktop and clipboard portals of the fake portal: the chord as keysyms,
// the clipboard restored after the paste, the restore token, and the copy where the portal refuses.
#include <gtest/gtest.h>

#include <thread>

#include "Core/Dictation/Delivery/Paster.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/Portal/PortalPasteboard.h"
#include "Platform/Desktop/Portal/PortalRemoteDesktop.h"
#include "Platform/Desktop/Portal/PortalSyntheticKeyboard.h"
#include "Platform/Testing/FakeDeliveryServices.h"
#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "tests/Desktop/Portal/PortalFixture.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using Texts = std::vector<std::string>;

class PortalPasteTest : public testing::PortalFixture {
protected:
    void startServices(testing::FakePortal::Options options = {},
                       platform::Clock::Duration silentPause = platform::PortalRemoteDesktop::silentPortalPause) {
        startPortal(options);
        remoteDesktop = std::make_shared<platform::PortalRemoteDesktop>(client, defaults, silentPause);
        pasteboard = std::make_shared<platform::PortalPasteboard>(remoteDesktop, fallback);
        // The keys that paste, as on a desktop whose clipboard reads back (KWin); typing has its own tests.
        services = {pasteboard, std::make_shared<platform::PortalSyntheticKeyboard>(remoteDesktop),
                    applications, clock};
    }

    void TearDown() override {
        Paster::waitForRestores();
        services = {};
        pasteboard.reset();
        remoteDesktop.reset();
        PortalFixture::TearDown();
    }

    std::shared_ptr<platform::FakePasteboard> fallback = std::make_shared<platform::FakePasteboard>();
    std::shared_ptr<platform::FakeRunningApplications> applications =
        std::make_shared<platform::FakeRunningApplications>();
    std::shared_ptr<platform::ManualClock> clock = std::make_shared<platform::ManualClock>();
    std::shared_ptr<platform::PortalRemoteDesktop> remoteDesktop;
    std::shared_ptr<platform::PortalPasteboard> pasteboard;
    Paster::Services services;
};

TEST_F(PortalPasteTest, ThePasteChordGoesAsKeysymsAndTheClipboardComesBack) {
    startServices();
    Paster::paste("Hello world", false, services);
    EXPECT_EQ(portal->keys(), (Texts{"0xffe3 down", "0x76 down", "0x76 up", "0xffe3 up"}));
    // The focused application reads the clipboard as it pastes, on the fake's own time.
    EXPECT_TRUE(testing::FakePortal::waitFor([&] { return portal->pastedTexts() == Texts{"Hello world"}; }));
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(200ms);
    Paster::waitForRestores();
    EXPECT_TRUE(testing::FakePortal::waitFor([&] { return portal->pastedTexts().size() == 2; }));
    EXPECT_EQ(portal->pastedTexts(), (Texts{"Hello world", "before"}));
    EXPECT_EQ(fallback->writeCount(), 0);
}

TEST_F(PortalPasteTest, WhatAnotherProgramCopiedMeanwhileStays) {
    startServices();
    Paster::paste("Hello world", false, services);
    ASSERT_TRUE(testing::FakePortal::waitFor([&] { return portal->pastedTexts() == Texts{"Hello world"}; }));
    ASSERT_TRUE(clock->waitForSleepers(1));
    const std::int64_t written = pasteboard->changeCount();
    portal->offerText("copied meanwhile");
    ASSERT_TRUE(testing::FakePortal::waitFor([&] { return pasteboard->changeCount() != written; }));
    clock->advance(200ms);
    Paster::waitForRestores();
    EXPECT_EQ(portal->pastedTexts(), Texts{"Hello world"});
    ASSERT_EQ(pasteboard->items().size(), 1u);
    EXPECT_EQ(pasteboard->items().front().types.front().second, "copied meanwhile");
}

TEST_F(PortalPasteTest, TheRestoreTokenIsKeptAndSentOnTheNextStart) {
    startServices();
    ASSERT_TRUE(services.keyboard->isAvailable());
    EXPECT_EQ(defaults.string(platform::PortalRemoteDesktop::restoreTokenKey), "restore-1");
    platform::PortalRemoteDesktop next(client, defaults);
    ASSERT_TRUE(next.keyboardGranted());
    EXPECT_EQ(portal->restoreTokensReceived(), (Texts{"", "restore-1"}));
    EXPECT_EQ(defaults.string(platform::PortalRemoteDesktop::restoreTokenKey), "restore-2");
}

// A prompt refused or left unanswered leaves no keyboard: the words are copied with the fallback, the
// failure says what became of the prompt, and the next dictation asks again (the clipboard does not).
TEST_F(PortalPasteTest, ARefusedOrUnansweredPromptCopiesWithTheFallbackAndTheNextDictationAsksAgain) {
    struct PromptCase {
        testing::FakePortal::Options options;
        const char* reason;
        const char* logged;
    };
    const PromptCase cases[] = {
        {{.refuseRemoteDesktop = true},
         platform::PortalRemoteDesktop::refusedText,
         "remote desktop portal refused: dictation copies instead of pasting"},
        {{.leaveRemoteDesktopUnanswered = true},
         platform::PortalRemoteDesktop::unansweredText,
         "remote desktop portal left its prompt unanswered: dictation copies instead of pasting"},
    };
    for (const PromptCase& item : cases) {
        SCOPED_TRACE(item.reason);
        platform::LogCapture capture;
        startServices(item.options);
        try {
            Paster::paste("Hello world", false, services);
            FAIL() << "pasted without a keyboard";
        } catch (const Paster::Failure& failure) {
            EXPECT_EQ(failure.code(), Paster::Failure::Code::noEventSource);
            EXPECT_EQ(failure.reason(), item.reason);
        }
        Paster::copy("Hello world", services);
        EXPECT_EQ(
            fallback->items(),
            (std::vector{platform::PasteboardItem{{{platform::Pasteboard::plainTextType, "Hello world"}}}}));
        EXPECT_EQ(portal->remoteDesktopStarts(), 1);
        EXPECT_FALSE(services.keyboard->isAvailable());
        EXPECT_EQ(portal->remoteDesktopStarts(), 2);
        EXPECT_TRUE(portal->keys().empty());
        EXPECT_EQ(capture.messages(), (Texts{item.logged, item.logged}));
        if (item.options.leaveRemoteDesktopUnanswered) {
            // While the prompt shows again, the last answer is no longer what is true, and a window asking
            // for it does not wait for the prompt.
            std::jthread asking([this] { services.keyboard->isAvailable(); });
            ASSERT_TRUE(testing::FakePortal::waitFor([&] { return portal->remoteDesktopStarts() == 3; }));
            EXPECT_EQ(services.keyboard->unavailableReason(), "");
            EXPECT_EQ(portal->remoteDesktopStarts(), 3);
        }
        TearDown();
    }
}

// A portal that answers for its interface while its back end, which answers sessions, has not come up
// (KDE's in a session's first minute): a dictation after the first is copied after a brief question rather
// than the call's whole patience, and the words are typed once the back end answers.
TEST_F(PortalPasteTest, WhileThePortalsBackEndIsNotUpADictationIsCopiedSoonAndTypedOnceItAnswers) {
    startServices({}, 100ms);
    portal->holdSessions(true);
    EXPECT_FALSE(services.keyboard->isAvailable());
    const auto asked = std::chrono::steady_clock::now();
    EXPECT_FALSE(services.keyboard->isAvailable());
    EXPECT_LT(std::chrono::steady_clock::now() - asked, platform::PortalClient::callPatience / 2);
    EXPECT_EQ(portal->remoteDesktopStarts(), 0);

    portal->holdSessions(false);
    ASSERT_TRUE(testing::FakePortal::waitFor([&] { return portal->remoteDesktopStarts() == 1; }));
    ASSERT_TRUE(testing::FakePortal::waitFor([&] { return services.keyboard->isAvailable(); }));
    Paster::paste("Hello world", false, services);
    EXPECT_EQ(portal->keys(), (Texts{"0xffe3 down", "0x76 down", "0x76 up", "0xffe3 up"}));
    ASSERT_TRUE(clock->waitForSleepers(1));
    clock->advance(200ms);
    Paster::waitForRestores();
    // The session was started once the back end answered, not once for each question it held.
    EXPECT_EQ(portal->remoteDesktopStarts(), 1);
}

TEST_F(PortalPasteTest, WithoutThePortalTheFallbackIsUsed) {
    startServices({.remoteDesktop = false});
    EXPECT_FALSE(services.keyboard->isAvailable());
    Paster::copy("Hello world", services);
    EXPECT_EQ(fallback->writeCount(), 1);
}

} // namespace
} // namespace tamsel
