// One dictation on a Wayland session from the hold shortcut to the pasted words: the desktop's input
// services as the app installs them, the fake portal as the desktop, a microphone that hears a second of
// speech and a recognizer that answers the words.
#include <QDBusConnection>
#include <QGuiApplication>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <thread>
#include <vector>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/CloudSwitches.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Dictation/Shortcuts/ShortcutBindings.h"
#include "Core/Store/Store.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/DesktopInputServices.h"
#include "Platform/Foundation/HostClock.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "tests/Desktop/Portal/FakePortal.h"
#include "tests/Support/PrivateBus.h"
#include "tests/Support/ProcessEventsUntil.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/StartOrSkip.h"
#include "tests/Support/XvfbServer.h"

namespace tamsel {

// Failures name the state.
void PrintTo(const DictationState& state, std::ostream* out) {
    *out << state.description();
}

namespace {

using namespace std::chrono_literals;

// Each session opens with one second of speech, stamped with the time it opened; it ends on stop().
class SecondOfSpeechMicrophone final : public DictationMicrophone {
public:
    Microphone::State state() override {
        std::lock_guard lock(mutex_);
        return session_ ? Microphone::State::running(false) : Microphone::State::idle();
    }

    Microphone::SessionStart startSession(bool) override {
        std::lock_guard lock(mutex_);
        if (session_) {
            throw MicrophoneStartError::alreadyRunning();
        }
        auto [stream, continuation] = AudioEventStream::makeStream();
        AudioChunk speech;
        speech.samples.assign(16000, 0.1f);
        speech.hostTime = platform::HostClock::continuousNanoseconds();
        continuation.yield(AudioEvent::chunk(std::move(speech)));
        session_ = platform::UUID::random();
        continuation_ = continuation;
        return {*session_, std::move(stream)};
    }

    AudioEventStream attach() override { throw MicrophoneStartError::notRunning(); }

    void stop(const platform::UUID& sessionID) override {
        std::lock_guard lock(mutex_);
        if (session_ != sessionID) {
            return;
        }
        continuation_->finish();
        continuation_.reset();
        session_.reset();
    }

    void prepare() override {}

private:
    std::mutex mutex_;
    std::optional<platform::UUID> session_;
    std::optional<AudioEventStream::Continuation> continuation_;
};

class PortalDictationTest : public ::testing::Test {
protected:
    PortalDictationTest() {
        // The clipboard fallback needs a GUI application, which needs no display on the offscreen
        // platform. The session says Wayland; nothing reaches the user's own buses.
        home.environment().set("QT_QPA_PLATFORM", "offscreen");
        home.environment().set("XDG_SESSION_TYPE", "wayland");
        home.environment().unset("DISPLAY");
        home.environment().unset("AT_SPI_BUS_ADDRESS");
        application = std::make_unique<QGuiApplication>(argc, nullptr);
    }

    void TearDown() override {
        // The controller's last jobs may still want the Qt clipboard, on the application's thread: it turns
        // while the controller ends.
        std::atomic<bool> ended = false;
        std::jthread ender([this, &ended] {
            controller.reset();
            Paster::waitForRestores();
            ended = true;
        });
        tamsel::testing::processEventsUntil([&ended] { return ended.load(); });
        ender.join();
        collector = {};
        services.keyTap.reset();
        platform::AccessibilityTrust::install(nullptr);
        platform::SyntheticKeyboard::install(nullptr);
        platform::Pasteboard::install(nullptr);
        platform::RunningApplications::install(nullptr);
        platform::Accessibility::install(nullptr);
        QDBusConnection::disconnectFromBus(connectionName);
        portal.reset();
    }

    // Records the controller's publications, a run of listening levels as its first.
    void collectStates() {
        collector = std::jthread([this, stream = controller->state()](std::stop_token stop) mutable {
            while (std::optional<DictationController::Publication> publication = stream.next(stop)) {
                std::lock_guard lock(statesMutex);
                if (states_.empty() || states_.back().value().index() != publication->state.value().index()) {
                    states_.push_back(publication->state);
                }
            }
        });
    }

    std::vector<DictationState> states() {
        std::lock_guard lock(statesMutex);
        return states_;
    }

    // The desktop's input services as the app installs them, on the fake portal, and a controller that
    // serves the hold shortcut and hears "Hello world", ready for a dictation.
    void startController() {
        std::string whyNot;
        bool missingProgram = false;
        TAMSEL_START_OR_SKIP(bus, testing::PrivateBus);
        // The accessibility bus is looked for there, and not found.
        home.environment().set("DBUS_SESSION_BUS_ADDRESS", bus->address());
        portal = testing::FakePortal::start(bus->address(), {});
        ASSERT_NE(portal, nullptr);
        // In place of the app's Xwayland, whose keymap tells what the desktop's layout has keys for.
        xServer = testing::XvfbServer::start({}, whyNot, missingProgram);
        ASSERT_NE(xServer, nullptr) << whyNot;

        services = platform::DesktopInputServices::install(
            [this] { return Shortcuts::bindings(defaults); }, defaults,
            QDBusConnection::connectToBus(QString::fromStdString(bus->address()), connectionName));
        ASSERT_EQ(services.session, platform::DesktopSession::wayland);
        CloudSwitches::set(CloudSwitches::cleanupKey, false, defaults);
        auto speech = std::make_shared<SpeechEngine>(SpeechInference([](const std::vector<float>&) {
            return Transcription{"Hello world", {}};
        }));
        speech->ensureReady();
        store = std::make_shared<const Store>(home.dataHome());
        auto cloud = std::make_shared<const TamselAPI>(
            *platform::URL::fromString("https://127.0.0.1:9"), [] { return std::optional<std::string>(); },
            platform::HTTPSession());
        DictationController::Environment environment =
            DictationController::Environment::installed(speech, DictationRecords::of(store), cloud, [this] {
                return std::make_unique<Hotkey>(services.keyTap, platform::AccessibilityTrust::installed(),
                                                defaults);
            });
        environment.microphone = std::make_shared<SecondOfSpeechMicrophone>();
        environment.defaults = &defaults;
        controller = std::make_unique<DictationController>(std::move(environment));
        collectStates();
        controller->start();
        ASSERT_EQ(portal->bindCount(), 1);
        // Until the controller has seen the engine ready, a press is told the speech model is missing.
        ASSERT_TRUE(tamsel::testing::processEventsUntil(
            [this] { return controller->speechReadiness().get<SpeechReadiness::Ready>() != nullptr; }));
    }

    // Holds the shortcut longer than a tap, which is discarded.
    void dictate() {
        portal->activate("hold");
        ASSERT_TRUE(tamsel::testing::processEventsUntil([this] { return states().size() == 2; }));
        std::this_thread::sleep_for(500ms);
        portal->deactivate("hold");
    }

    testing::IsolatedHome home;
    int argc = 0;
    std::unique_ptr<QGuiApplication> application;
    platform::UserDefaults defaults{home.home() / "defaults.json"};
    std::unique_ptr<testing::PrivateBus> bus;
    std::unique_ptr<testing::FakePortal> portal;
    std::unique_ptr<testing::XvfbServer> xServer;
    const QString connectionName = QStringLiteral("portal-dictation");
    platform::DesktopInputServices services;
    std::shared_ptr<const Store> store;
    std::unique_ptr<DictationController> controller;
    std::mutex statesMutex;
    std::vector<DictationState> states_;
    std::jthread collector;
};

TEST_F(PortalDictationTest, AHoldTypesTheWordsThroughThePortal) {
    startController();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    dictate();
    EXPECT_TRUE(tamsel::testing::processEventsUntil([this] { return states().size() == 4; }));
    EXPECT_EQ(states(),
              (std::vector<DictationState>{DictationState::Idle{}, DictationState::Listening{-160, false},
                                           DictationState::Transcribing{WorkStage::speech},
                                           DictationState::Pasted{11, std::nullopt}}));
    // Without a compositor's data control the words are typed key by key, and the clipboard is never
    // touched.
    std::vector<std::string> typed;
    for (const char letter : std::string("Hello world")) {
        char keysym[16];
        std::snprintf(keysym, sizeof keysym, "0x%x", static_cast<unsigned>(letter));
        typed.push_back(std::string(keysym) + " down");
        typed.push_back(std::string(keysym) + " up");
    }
    EXPECT_EQ(portal->keys(), typed);
    EXPECT_TRUE(portal->pastedTexts().empty());
    EXPECT_TRUE(tamsel::testing::processEventsUntil(
        [this] { return store->recentDictations(10, std::nullopt).size() == 1; }));
}

// The desktop answers the typed keys late, as a busy one does a long text: the application's thread turns
// all the while (a timer of its own fires again and again), and the words land whole once it answers.
TEST_F(PortalDictationTest, TheApplicationsThreadTurnsWhileThePortalTypes) {
    startController();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    portal->holdKeys(true);
    int turns = 0;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        // Counted only while the delivery waits for the desktop's answer to its first key.
        if (portal->keys().size() == 1 && states().size() == 3) {
            ++turns;
        }
    });
    timer.start(1);
    dictate();
    EXPECT_TRUE(tamsel::testing::processEventsUntil([&] { return turns >= 20; }, 30s))
        << portal->keys().size() << " keys";
    portal->holdKeys(false);
    EXPECT_TRUE(tamsel::testing::processEventsUntil([this] { return states().size() == 4; }));
    EXPECT_EQ(states().back(), DictationState(DictationState::Pasted{11, std::nullopt}));
    EXPECT_EQ(portal->keys().size(), 22u);
}

// The app ends while the desktop still holds the keys: the controller ends on the application's thread,
// which turns no more, without waiting for the desktop, and the words go on once it answers.
TEST_F(PortalDictationTest, AControllerEndingWhileThePortalTypesEndsAtOnce) {
    startController();
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    portal->holdKeys(true);
    dictate();
    ASSERT_TRUE(tamsel::testing::processEventsUntil([this] { return portal->keys().size() == 1; }));
    controller.reset();
    portal->holdKeys(false);
    EXPECT_TRUE(testing::FakePortal::waitFor([this] { return portal->keys().size() == 22; }))
        << portal->keys().size() << " keys";
}

} // namespace
} // namespace tamsel
