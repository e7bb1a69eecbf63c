// destination-probe: the destination reader and the paster on $DISPLAY and the session's accessibility
// bus, for trying them by hand and for tests.
//   destination-probe capture               prints the destination as a JSON object
//   destination-probe watch                 the same now and again after each line of standard input
//   destination-probe window-text [DOMAIN]  prints the window text as a JSON string, or null
//   destination-probe paste TEXT [--keep]   pastes, prints "delivered", then serves the clipboard until
//   destination-probe copy TEXT             standard input ends (with the restore done)
//   destination-probe deliver-lines [--own-window | --own-field]
//                                           through the session's own back ends as the app chooses them
//                                           (under Wayland: typed where the desktop lets an app type),
//                                           with --own-window first shows a window of its own without a
//                                           field, as the app's, and waits until it is active; then
//                                           prints "ready", then delivers each line of standard input (a
//                                           JSON string) as a dictation does, printing "started: " and the
//                                           monotonic clock's nanoseconds as it starts, "delivered" once
//                                           the words went out, then "pasted" or "copied" once known,
//                                           then "delivery: " and a JSON object with the road the words
//                                           took ("road": "portalTyping", "copiedOnly", ...), why they
//                                           were copied ("copyCause": "none", "fieldUnchanged", ...),
//                                           whether the portal session the keyboard types through shares
//                                           its clipboard ("portalClipboardShared": true, false or null
//                                           where there is none), the destination read as it started
//                                           ("destination", as capture prints it), the longest time the
//                                           application's thread went without turning its event loop from
//                                           the start on
//                                           ("longestMainStallMilliseconds"), and the same between the
//                                           report before and the start, with no delivery under way
//                                           ("longestIdleStallMilliseconds");
//                                           a line {"text": TEXT, "held": true} reads the destination
//                                           and prints "started: ..." but delivers only once the next
//                                           line comes, as a dictation does at key-up; a line
//                                           {"stall": true} blocks the application's thread, printing
//                                           "stalled" once it is, until the next line's destination has
//                                           been read; with
//                                           --own-field the window has a text field with the focus, as
//                                           the onboarding's practice step, and each outcome is followed
//                                           by "field: " and the field's text as a JSON string, once it
//                                           shows the words of a paste (for up to 10 s)
//   destination-probe deliver-lines [--own-window | --own-field] NAME
//                                           the same, serving `tamsel dictation` on the session bus as
//                                           the app named NAME does, printing "command: " and each
//                                           command it takes
//   destination-probe frontmost             prints the application with the active frame on the
//                                           accessibility bus (as on Wayland) as a JSON object, or null
//   destination-probe read-while-painting   after each line of standard input, reads the destination on
//                                           another thread while this one paints a window every few
//                                           milliseconds; prints {"destination": ..., "readMilliseconds":
//                                           ..., "longestStallMilliseconds": ...}, the longest time the
//                                           painting thread went without running its event loop
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMetaObject>
#include <QPainter>
#include <QPlainTextEdit>
#include <QRasterWindow>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <thread>

#include "Core/Dictation/Controller/DictationPaste.h"
#include "Core/Dictation/Delivery/Paster.h"
#include "Core/Dictation/Destination/DestinationReader.h"
#include "Platform/Accessibility/Accessibility.h"
#include "Platform/Accessibility/RunningApplications.h"
#include "Platform/Desktop/DesktopInputServices.h"
#include "Platform/Desktop/DictationCommandEndpoint.h"
#include "Platform/Desktop/ModuleAccessibility.h"
#include "Platform/Desktop/ModuleRunningApplications.h"
#include "Platform/Desktop/QtPasteboard.h"
#include "Platform/Desktop/X11/X11AccessibilityTrust.h"
#include "Platform/Desktop/X11/X11RunningApplications.h"
#include "Platform/Desktop/X11/X11SyntheticKeyboard.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Input/SyntheticKeyboard.h"
#include "Platform/Input/TextRoad.h"
#include "Platform/Input/XwaylandRoad.h"
#include "tests/Support/WaitUntil.h"

namespace {

nlohmann::json optionalText(const std::optional<std::string>& text) {
    return text ? nlohmann::json(*text) : nlohmann::json(nullptr);
}

void installReaders() {
    platform::AccessibilityTrust::install(std::make_shared<platform::X11AccessibilityTrust>());
    platform::RunningApplications::install(std::make_shared<platform::X11RunningApplications>());
    platform::Accessibility::install(std::make_shared<platform::ModuleAccessibility>());
    platform::Accessibility::installed()->connectAhead();
}

nlohmann::ordered_json destinationObject(const tamsel::Destination& destination) {
    nlohmann::ordered_json object;
    object["bundleID"] = optionalText(destination.bundleID);
    object["domain"] = optionalText(destination.domain);
    object["textBeforeCursor"] = optionalText(destination.textBeforeCursor);
    object["hasSelection"] = destination.hasSelection;
    object["retainFinalPeriod"] = destination.retainFinalPeriod;
    object["focus"] = std::string(tamsel::focusName(destination.focus));
    object["windowText"] = optionalText(destination.windowText);
    return object;
}

void printDestination() {
    std::cout << destinationObject(tamsel::DestinationReader::capture()).dump() << std::endl;
}

int capture(bool watch) {
    installReaders();
    printDestination();
    for (std::string line; watch && std::getline(std::cin, line);) {
        printDestination();
    }
    return 0;
}

// A small window that takes no focus and repaints on every tick of the event loop's timer.
class PaintedWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(QRect(QPoint(), size()), (++frames_ % 2) != 0 ? Qt::darkCyan : Qt::darkMagenta);
    }

private:
    int frames_ = 0;
};

// Each read runs on its own thread while this one runs the event loop, painting; the loop's timer
// measures how long the loop went without turning.
int readWhilePainting(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    installReaders();
    PaintedWindow window;
    window.setFlags(Qt::ToolTip | Qt::WindowDoesNotAcceptFocus);
    window.setGeometry(0, 0, 64, 64);
    window.show();
    QElapsedTimer clock;
    clock.start();
    qint64 lastTick = 0;
    qint64 longestStall = 0;
    QTimer ticks;
    ticks.setTimerType(Qt::PreciseTimer);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestStall = std::max(longestStall, now - lastTick);
        lastTick = now;
        window.update();
    });
    ticks.start(4);
    for (std::string line; std::getline(std::cin, line);) {
        QEventLoop loop;
        tamsel::Destination destination;
        lastTick = clock.elapsed();
        longestStall = 0;
        const qint64 start = clock.elapsed();
        qint64 readTime = 0;
        std::thread reader([&] {
            destination = tamsel::DestinationReader::capture();
            readTime = clock.elapsed() - start;
            QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
        });
        loop.exec();
        reader.join();
        nlohmann::ordered_json object;
        object["destination"] = destinationObject(destination);
        object["readMilliseconds"] = readTime;
        object["longestStallMilliseconds"] = longestStall;
        std::cout << object.dump() << std::endl;
    }
    return 0;
}

int windowText(const std::optional<std::string>& domain) {
    installReaders();
    std::cout << optionalText(tamsel::DestinationReader::windowText(domain)).dump() << std::endl;
    return 0;
}

int frontmost() {
    const std::optional<platform::RunningApplication> application =
        platform::ModuleRunningApplications().frontmost();
    if (!application) {
        std::cout << "null" << std::endl;
        return 0;
    }
    nlohmann::ordered_json object;
    object["bundleID"] = optionalText(application->bundleID);
    object["executablePath"] = optionalText(application->executablePath);
    std::cout << object.dump() << std::endl;
    return 0;
}

// Delivers on the application's thread, then keeps serving the clipboard, as the app would, until
// standard input ends and any restore has run.
int deliver(int argc, char** argv, const std::string& mode, const std::string& text, bool keep) {
    QGuiApplication application(argc, argv);
    platform::RunningApplications::install(std::make_shared<platform::X11RunningApplications>());
    platform::SyntheticKeyboard::install(std::make_shared<platform::X11SyntheticKeyboard>());
    platform::Pasteboard::install(std::make_shared<platform::QtPasteboard>());
    platform::Pasteboard::installPrimarySelection(
        std::make_shared<platform::QtPasteboard>(platform::QtPasteboard::Selection::primary));
    try {
        if (mode == "paste") {
            tamsel::Paster::paste(text, keep);
        } else {
            tamsel::Paster::copy(text);
        }
    } catch (const tamsel::Paster::Failure&) {
        std::cout << "noEventSource" << std::endl;
        return 3;
    }
    std::cout << "delivered" << std::endl;
    std::jthread input([&application] {
        for (std::string line; std::getline(std::cin, line);) {
        }
        tamsel::Paster::waitForRestores();
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = QGuiApplication::exec();
    platform::Pasteboard::install(nullptr);
    platform::Pasteboard::installPrimarySelection(nullptr);
    return status;
}

// The longest time the application's thread went without turning its event loop since the last reset,
// from a timer that fires on every turn it can.
class MainThreadHeartbeat {
public:
    MainThreadHeartbeat() {
        clock_.start();
        ticks_.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticks_, &QTimer::timeout, [this] {
            const qint64 now = clock_.nsecsElapsed();
            const qint64 gap = now - last_.exchange(now);
            qint64 longest = longest_.load();
            while (gap > longest && !longest_.compare_exchange_weak(longest, gap)) {
            }
        });
        ticks_.start(1);
    }
    // From any thread.
    void reset() {
        last_ = clock_.nsecsElapsed();
        longest_ = 0;
    }
    double longestMilliseconds() const {
        const qint64 sinceLast = clock_.nsecsElapsed() - last_.load();
        return static_cast<double>(std::max(longest_.load(), sinceLast)) / 1e6;
    }

private:
    QElapsedTimer clock_;
    QTimer ticks_;
    std::atomic<qint64> last_{0};
    std::atomic<qint64> longest_{0};
};

// Blocks the application's thread from its next turn on until the promise returned is kept, as a busy one
// is while a dictation starts: it handles no window event meanwhile. Returns once the thread is blocked.
std::shared_ptr<std::promise<void>> stallApplicationThread(QApplication& application) {
    auto release = std::make_shared<std::promise<void>>();
    auto blocked = std::make_shared<std::promise<void>>();
    QMetaObject::invokeMethod(
        &application,
        [released = release->get_future().share(), blocked] {
            blocked->set_value();
            released.wait();
        },
        Qt::QueuedConnection);
    blocked->get_future().wait();
    return release;
}

// The app's delivery in whatever session this is, one text after another as a dictation's delivery does,
// on a thread of its own beside the application's, whose event loop keeps turning.
int deliverLines(int argc, char** argv, bool ownWindow, bool ownField,
                 const std::optional<std::string>& commandsName) {
    QApplication application(argc, argv);
    std::optional<platform::DictationCommandEndpoint> commands;
    if (commandsName) {
        commands.emplace(*commandsName, [](platform::DictationCommand command) {
            std::cout << "command: " + std::string(command.rawValue()) + "\n" << std::flush;
        });
    }
    platform::DesktopInputServices::install({});
    QWidget window;
    QPlainTextEdit* field = nullptr;
    if (ownField) {
        field = new QPlainTextEdit(&window);
        (new QVBoxLayout(&window))->addWidget(field);
    }
    if (ownWindow || ownField) {
        window.setWindowTitle("destination-probe");
        window.resize(320, 200);
        window.show();
        window.activateWindow();
        if (field != nullptr) {
            field->setFocus();
        }
        QElapsedTimer waited;
        waited.start();
        while ((!window.isActiveWindow() || (field != nullptr && !field->hasFocus())) &&
               waited.elapsed() < 30000) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
    }
    std::cout << "ready" << std::endl;
    platform::Accessibility::installed()->connectAhead();
    // The first capture starts following the focus, as the app's first one long before its first
    // dictation: windows opened from now on are followed.
    tamsel::DestinationReader::capture();
    MainThreadHeartbeat heartbeat;
    const tamsel::DictationPaste delivery(tamsel::Paster::Services::installed(),
                                          tamsel::DestinationReader::Services::installed());
    std::jthread input([&application, &delivery, &heartbeat, field] {
        std::shared_ptr<std::promise<void>> stall;
        for (std::string line; std::getline(std::cin, line);) {
            const nlohmann::json dictation = nlohmann::json::parse(line);
            if (dictation.is_object() && dictation.value("stall", false)) {
                stall = stallApplicationThread(application);
                std::cout << "stalled" << std::endl;
                continue;
            }
            const bool held = dictation.is_object() && dictation.value("held", false);
            const std::string text = dictation.is_object() ? dictation.at("text").get<std::string>()
                                                           : dictation.get<std::string>();
            const tamsel::Destination destination = tamsel::DestinationReader::capture();
            if (stall) {
                stall->set_value();
                stall.reset();
            }
            std::cout << "started: "
                      << std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::steady_clock::now().time_since_epoch())
                             .count()
                      << std::endl;
            if (held && !std::getline(std::cin, line)) {
                break;
            }
            const double idleStall = heartbeat.longestMilliseconds();
            heartbeat.reset();
            tamsel::DictationPaste::Outcome outcome = delivery.paste(text, false, destination);
            std::cout << "delivered" << std::endl;
            delivery.confirm(outcome, text, destination, {});
            std::cout << (outcome.copied ? "copied" : "pasted") << std::endl;
            nlohmann::ordered_json delivered;
            delivered["road"] = std::string(platform::textRoadName(outcome.road));
            delivered["copyCause"] = std::string(tamsel::copyCauseName(outcome.copyCause));
            delivered["portalClipboardShared"] = outcome.portalClipboardShared
                                                     ? nlohmann::json(*outcome.portalClipboardShared)
                                                     : nlohmann::json(nullptr);
            delivered["destination"] = destinationObject(destination);
            delivered["longestMainStallMilliseconds"] = heartbeat.longestMilliseconds();
            delivered["longestIdleStallMilliseconds"] = idleStall;
            std::cout << "delivery: " << delivered.dump() << std::endl;
            heartbeat.reset();
            if (field != nullptr) {
                // A paste the field took is inserted when its own thread gets to the keys: on a busy
                // machine that can be after the delivery is over, so the field is read again until it
                // shows the words, for a while.
                std::string shown;
                tamsel::testing::waitUntil(
                    [&] {
                        QMetaObject::invokeMethod(
                            &application, [&] { shown = field->toPlainText().toStdString(); },
                            Qt::BlockingQueuedConnection);
                        return outcome.copied || shown.find(text) != std::string::npos;
                    },
                    std::chrono::seconds(10), std::chrono::milliseconds(20));
                std::cout << "field: " << nlohmann::json(shown).dump() << std::endl;
            }
        }
        tamsel::Paster::waitForRestores();
        QMetaObject::invokeMethod(&application, &QCoreApplication::quit, Qt::QueuedConnection);
    });
    const int status = QGuiApplication::exec();
    platform::SyntheticKeyboard::install(nullptr);
    platform::XwaylandRoad::install(nullptr);
    platform::Pasteboard::install(nullptr);
    platform::Pasteboard::installPrimarySelection(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if ((command == "capture" || command == "watch") && argc == 2) {
        return capture(command == "watch");
    }
    if (command == "read-while-painting" && argc == 2) {
        return readWhilePainting(argc, argv);
    }
    if (command == "frontmost" && argc == 2) {
        return frontmost();
    }
    if (command == "window-text" && argc <= 3) {
        return windowText(argc == 3 ? std::optional<std::string>(argv[2]) : std::nullopt);
    }
    if ((command == "paste" && (argc == 3 || (argc == 4 && std::string(argv[3]) == "--keep"))) ||
        (command == "copy" && argc == 3)) {
        return deliver(argc, argv, command, argv[2], argc == 4);
    }
    if (command == "deliver-lines") {
        // deliver-lines [--own-window | --own-field] [NAME]
        int next = 2;
        const bool ownWindow = next < argc && std::string(argv[next]) == "--own-window";
        const bool ownField = next < argc && std::string(argv[next]) == "--own-field";
        next += ownWindow || ownField ? 1 : 0;
        const std::optional<std::string> commandsName =
            next < argc ? std::optional<std::string>(argv[next++]) : std::nullopt;
        if (next == argc) {
            return deliverLines(argc, argv, ownWindow, ownField, commandsName);
        }
    }
    std::cerr
        << "usage: destination-probe capture | window-text [DOMAIN] | paste TEXT [--keep] | copy TEXT | "
           "deliver-lines [--own-window | --own-field] [NAME]\n";
    return 64;
}
