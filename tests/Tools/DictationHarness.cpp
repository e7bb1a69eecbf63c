// dictation-harness: the dictation controller on $DISPLAY with the X11 shortcut tap, paster and
// frontmost query, for trying dictation by hand and for end-to-end tests.
//   dictation-harness (--text TEXT | --real-speech) [--field [--ignore-paste]] [--no-cleanup]
// The microphone plays the file TAMSEL_MIC_FIXTURE names for each session (the real one when that is
// unset); recognition answers TEXT, or with --real-speech is the app's own speech engine, which takes
// its models from the model cache in the data folder and fetches what is missing there; dictations go to
// the store in the data folder; the cloud client has no credential. With --real-speech the engine is
// prepared first and each readiness it reports is printed as "speech: " and its keyed JSON. Prints
// "ready" once the tap listens (and the field is focused), then each publication as one line of its
// keyed JSON. With --field a focused one-line field is shown, and "field: " and its text
// are printed when standard input ends, then "clipboard: " and the clipboard's text. With --ignore-paste
// the field drops the paste keys, as an application with a paste key of its own would.
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QMetaObject>
#include <QSocketNotifier>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>
#include <unistd.h>

#include "Core/Cloud/Client/TamselAPI.h"
#include "Core/Cloud/CloudSwitches.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/ControlSocket.h"
#include "Core/Store/Store.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Desktop/ModuleAccessibility.h"
#include "Platform/Desktop/QtPasteboard.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11KeyTap.h"
#include "Platform/Desktop/X11/X11RunningApplications.h"
#include "Platform/Desktop/X11/X11SyntheticKeyboard.h"
#include "Platform/Foundation/ErrorDescription.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"

namespace {

struct HarnessOptions {
    std::string text;
    bool realSpeech = false;
    bool field = false;
    bool ignorePaste = false;
    bool cleanup = true;
};

// Drops the paste keystrokes on their way to the field.
class PasteDropper : public QObject {
public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress &&
            static_cast<QKeyEvent*>(event)->matches(QKeySequence::Paste)) {
            return true;
        }
        return QObject::eventFilter(watched, event);
    }
};

// The tap the controller's hotkey last made.
class LatestTap {
public:
    void set(std::shared_ptr<platform::X11KeyTap> tap) {
        std::lock_guard lock(mutex_);
        tap_ = std::move(tap);
    }

    // True once the tap's thread selects the key events and holds the keys asked for.
    bool listens() const {
        std::lock_guard lock(mutex_);
        return tap_ && tap_->waitUntilSwallowing(std::chrono::milliseconds(0));
    }

private:
    mutable std::mutex mutex_;
    std::shared_ptr<platform::X11KeyTap> tap_;
};

std::optional<HarnessOptions> parseHarnessOptions(int argc, char** argv) {
    HarnessOptions options;
    bool hasText = false;
    for (int index = 1; index < argc; ++index) {
        const std::string argument = argv[index];
        if (argument == "--text" && index + 1 < argc) {
            options.text = argv[++index];
            hasText = true;
        } else if (argument == "--real-speech") {
            options.realSpeech = true;
        } else if (argument == "--field") {
            options.field = true;
        } else if (argument == "--ignore-paste") {
            options.ignorePaste = true;
        } else if (argument == "--no-cleanup") {
            options.cleanup = false;
        } else {
            return std::nullopt;
        }
    }
    return hasText != options.realSpeech ? std::optional(options) : std::nullopt;
}

void printHarnessLine(const std::string& line) {
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    std::cout << line << std::endl;
}

// Prepares the engine as the app does at launch, printing every readiness it passes through; false, with
// the reason on standard error, when the preparation fails.
bool prepareSpeech(tamsel::SpeechEngine& speech) {
    platform::AsyncStream<tamsel::SpeechReadiness> readiness = speech.readiness();
    // The engine publishes the last readiness before ensureReady() returns or throws: the printer ends
    // on it.
    std::thread printer([&readiness] {
        while (std::optional<tamsel::SpeechReadiness> value = readiness.next(std::stop_token())) {
            nlohmann::ordered_json json;
            tamsel::to_json(json, *value);
            printHarnessLine("speech: " + json.dump());
            if (value->get<tamsel::SpeechReadiness::Ready>() ||
                value->get<tamsel::SpeechReadiness::Failed>()) {
                return;
            }
        }
    });
    bool prepared = true;
    try {
        speech.ensureReady();
    } catch (...) {
        std::cerr << "dictation-harness: " << platform::errorDescription(std::current_exception()) << "\n";
        prepared = false;
    }
    printer.join();
    return prepared;
}

} // namespace

int main(int argc, char** argv) {
    const std::optional<HarnessOptions> options = parseHarnessOptions(argc, argv);
    if (!options) {
        std::cerr << "usage: dictation-harness (--text TEXT | --real-speech) [--field [--ignore-paste]] "
                     "[--no-cleanup]\n";
        return 64;
    }
    QApplication::setApplicationName(QStringLiteral("dictation-harness"));
    QApplication application(argc, argv);
    platform::MainQueue::shared().bind([&application](platform::MainQueue::Job job) {
        QMetaObject::invokeMethod(&application, std::move(job), Qt::QueuedConnection);
    });
    platform::AccessibilityTrust::install(std::make_shared<platform::X11AccessibilityTrust>());
    platform::RunningApplications::install(std::make_shared<platform::X11RunningApplications>());
    platform::Accessibility::install(std::make_shared<platform::ModuleAccessibility>());
    platform::Accessibility::installed()->connectAhead();
    platform::SyntheticKeyboard::install(std::make_shared<platform::X11SyntheticKeyboard>());
    platform::Pasteboard::install(std::make_shared<platform::QtPasteboard>());
    platform::Pasteboard::installPrimarySelection(
        std::make_shared<platform::QtPasteboard>(platform::QtPasteboard::Selection::primary));
    tamsel::CloudSwitches::set(tamsel::CloudSwitches::cleanupKey, options->cleanup,
                               platform::UserDefaults::standard());

    std::shared_ptr<tamsel::SpeechEngine> speech;
    if (options->realSpeech) {
        speech = std::make_shared<tamsel::SpeechEngine>();
        if (!prepareSpeech(*speech)) {
            return 1;
        }
    } else {
        const std::string text = options->text;
        speech =
            std::make_shared<tamsel::SpeechEngine>(tamsel::SpeechInference([text](const std::vector<float>&) {
                return tamsel::Transcription{text, {}};
            }));
        speech->ensureReady();
    }
    auto store = std::make_shared<const tamsel::Store>(tamsel::ControlSocket::supportDirectoryPath());
    auto cloud = std::make_shared<const tamsel::TamselAPI>(
        *platform::URL::fromString("https://127.0.0.1:9"), [] { return std::optional<std::string>(); },
        platform::HTTPSession());
    // The tap listens on a thread of its own, which selects the key events some time after the controller
    // started it: a key pressed before that is never seen.
    auto taps = std::make_shared<LatestTap>();
    tamsel::DictationController::Environment environment =
        tamsel::DictationController::Environment::installed(
            speech, tamsel::DictationRecords::of(store), cloud, [taps] {
                auto tap = std::make_shared<platform::X11KeyTap>();
                taps->set(tap);
                return std::make_unique<tamsel::Hotkey>(tap, platform::AccessibilityTrust::installed());
            });
    auto controller = std::make_unique<tamsel::DictationController>(std::move(environment));

    QLineEdit field;
    PasteDropper pasteDropper;
    if (options->ignorePaste) {
        field.installEventFilter(&pasteDropper);
    }
    if (options->field) {
        field.show();
        field.activateWindow();
        field.setFocus();
    }
    try {
        controller->start();
    } catch (const std::exception& error) {
        std::cerr << "dictation-harness: " << error.what() << "\n";
        return 1;
    }
    // Subscribed now, printed from "ready" on: the first line after it is the current state.
    auto states = std::make_shared<platform::AsyncStream<tamsel::DictationController::Publication>>(
        controller->state());
    std::jthread printer;
    // Ready once the tap listens and, with a field, the field has the focus.
    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&readiness, &field, &options, &printer, states, taps] {
        if (taps->listens() && (!options->field || (field.hasFocus() && field.isActiveWindow()))) {
            readiness.stop();
            printHarnessLine("ready");
            printer = std::jthread([states](std::stop_token stop) {
                while (std::optional<tamsel::DictationController::Publication> publication =
                           states->next(stop)) {
                    nlohmann::ordered_json json;
                    tamsel::to_json(json, publication->state);
                    printHarnessLine(json.dump());
                }
            });
        }
    });
    readiness.start(20);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&input] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            tamsel::Paster::waitForRestores();
            QApplication::quit();
        }
    });
    const int status = QApplication::exec();
    if (options->field) {
        printHarnessLine("field: " + field.text().toStdString());
        printHarnessLine("clipboard: " + QApplication::clipboard()->text().toStdString());
    }
    // The controller's last jobs may still want the main queue: keep serving it while the controller ends.
    std::atomic<bool> ended = false;
    std::jthread ender([&controller, &ended] {
        controller.reset();
        ended = true;
    });
    while (!ended) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    platform::MainQueue::shared().unbind();
    printer.request_stop();
    platform::Pasteboard::install(nullptr);
    platform::Pasteboard::installPrimarySelection(nullptr);
    return status;
}
