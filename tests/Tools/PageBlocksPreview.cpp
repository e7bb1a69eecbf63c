// page-blocks-preview: the detail pages' building blocks in one window "Page blocks", for looking at them
// by hand and for end-to-end tests.
//   page-blocks-preview --now ISO EVENT.json NOTES.md
// EVENT.json holds "id", "title", "start", "end" (ISO 8601), "attendees" and optionally "videoURL". The
// window shows the event's meta line (its link icon, no name, the start as a short time, the
// attendees), its title, its offer capsule at --now, the page tabs live and not, a live capsule started
// an hour before --now (the tool's clock runs on from --now) and the cloud-written notes view of
// NOTES.md. Join opens the link with the default application. Prints "ready" once shown, then
// "record" or "stop" when those buttons are pressed. Standard input takes "click Join", "click Record",
// "click Stop", "describe" (the offer's countdown and
// buttons and the live time as JSON), "grab PATH" (a picture of the window, printing "grabbed") and "quit".
#include <chrono>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <unistd.h>

#include <QApplication>
#include <QDateTime>
#include <QLabel>
#include <QSocketNotifier>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

#include <nlohmann/json.hpp>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Desktop/QtLinkOpener.h"
#include "Platform/Text/DateFormatter.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Blocks/LiveCapsule.h"
#include "TamselVoice/Views/Blocks/MeetingLinkIcon.h"
#include "TamselVoice/Views/Blocks/MetaLine.h"
#include "TamselVoice/Views/Blocks/OfferCapsule.h"
#include "TamselVoice/Views/Blocks/PageTabs.h"
#include "TamselVoice/Views/Blocks/PageTitle.h"
#include "TamselVoice/Views/Indicator/PillButton.h"
#include "TamselVoice/Views/Notes/GeneratedNotes.h"

namespace {

using namespace tamsel;
using namespace tamsel::app;

void printLine(const std::string& line) {
    std::cout << line << std::endl;
}

std::optional<platform::Date> isoDate(const std::string& text) {
    QDateTime moment = QDateTime::fromString(QString::fromStdString(text), Qt::ISODateWithMs);
    if (!moment.isValid()) {
        return std::nullopt;
    }
    return platform::Date::fromMillisecondsSince1970(moment.toMSecsSinceEpoch());
}

std::string fileText(const std::string& path) {
    std::ifstream file(path);
    std::stringstream contents;
    contents << file.rdbuf();
    return contents.str();
}

std::optional<CalendarMeeting> readEvent(const std::string& path) {
    nlohmann::json fields = nlohmann::json::parse(fileText(path), nullptr, false);
    if (!fields.is_object()) {
        return std::nullopt;
    }
    try {
        CalendarMeeting event;
        event.id = fields.at("id").get<std::string>();
        event.title = fields.at("title").get<std::string>();
        std::optional<platform::Date> start = isoDate(fields.at("start").get<std::string>());
        std::optional<platform::Date> end = isoDate(fields.at("end").get<std::string>());
        if (!start || !end) {
            return std::nullopt;
        }
        event.start = *start;
        event.end = *end;
        event.attendees = fields.at("attendees").get<std::vector<std::string>>();
        if (fields.contains("videoURL")) {
            event.videoURL = platform::URL::fromString(fields.at("videoURL").get<std::string>());
        }
        return event;
    } catch (const nlohmann::json::exception&) {
        return std::nullopt;
    }
}

} // namespace

int main(int argc, char** argv) {
    std::string nowText;
    std::vector<std::string> files;
    for (int index = 1; index < argc; ++index) {
        std::string argument = argv[index];
        if (argument == "--now" && index + 1 < argc) {
            nowText = argv[++index];
        } else {
            files.push_back(argument);
        }
    }
    std::optional<platform::Date> now = isoDate(nowText);
    if (!now || files.size() != 2) {
        std::cerr << "usage: page-blocks-preview --now ISO EVENT.json NOTES.md" << std::endl;
        return 2;
    }
    std::optional<CalendarMeeting> event = readEvent(files[0]);
    if (!event) {
        std::cerr << "page-blocks-preview: cannot read the event in " << files[0] << std::endl;
        return 2;
    }
    std::string notes = fileText(files[1]);

    QApplication application(argc, argv);
    platform::LinkOpener::install(std::make_shared<platform::QtLinkOpener>());
    AppState state;
    // The tool's clock: --now when it started, running on from there.
    auto started = std::chrono::steady_clock::now();
    auto clock = [now = *now, started] {
        return now.addingSeconds(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
    };

    QWidget window;
    window.setWindowTitle("Page blocks");
    QPalette page = window.palette();
    page.setColor(QPalette::Window, Palette::page.resolve(ThemeEnvironment::appearance(&window)));
    window.setPalette(page);
    window.setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->setSpacing(14);
    static const platform::DateFormatter shortTime(platform::DateFormatter::Style::none,
                                                   platform::DateFormatter::Style::shortStyle);
    layout->addWidget(new MetaLine(event->start, std::nullopt, {shortTime.string(event->start)},
                                   event->attendees, makeMeetingLinkIcon(*event)));
    layout->addWidget(new PageTitle(QString::fromStdString(event->title), event->start));
    auto* offer = new OfferCapsule(*event, *now, [] { printLine("record"); });
    layout->addWidget(offer, 0, Qt::AlignLeft);
    layout->addWidget(new PageTabs(state, true), 0, Qt::AlignLeft);
    layout->addWidget(new PageTabs(state, false), 0, Qt::AlignLeft);
    auto* live = new LiveCapsule(
        now->addingSeconds(-3600), [] { printLine("stop"); }, nullptr, clock);
    layout->addWidget(live, 0, Qt::AlignLeft);
    layout->addWidget(new GeneratedNotes(notes, false, &window));
    layout->addStretch(1);
    window.resize(900, 640);
    window.show();

    auto click = [&](const std::string& name) {
        PillButton* button = name == "Join"     ? offer->joinButton()
                             : name == "Record" ? offer->recordButton()
                             : name == "Stop"   ? live->stopButton()
                                                : nullptr;
        if (button == nullptr) {
            printLine("no " + name);
            return;
        }
        button->click();
    };
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line)) {
            input.setEnabled(false);
            QApplication::quit();
            return;
        }
        if (line.starts_with("click ")) {
            click(line.substr(6));
        } else if (line.starts_with("grab ")) {
            window.grab().save(QString::fromStdString(line.substr(5)));
            printLine("grabbed");
        } else if (line == "describe") {
            nlohmann::json buttons = nlohmann::json::array();
            for (PillButton* button : {offer->joinButton(), offer->recordButton()}) {
                if (button != nullptr) {
                    buttons.push_back(button->text().toStdString());
                }
            }
            printLine(nlohmann::json{{"countdown", offer->countdownLabel()->text().toStdString()},
                                     {"buttons", buttons},
                                     {"live", live->timeLabel()->text().toStdString()}}
                          .dump());
        } else if (line == "quit") {
            QApplication::quit();
        }
    });
    // Ready once the window is on screen.
    QTimer readiness;
    QObject::connect(&readiness, &QTimer::timeout, [&] {
        if (window.windowHandle() != nullptr && window.windowHandle()->isExposed()) {
            readiness.stop();
            printLine("ready");
        }
    });
    readiness.start(20);
    return QApplication::exec();
}
