// pill-preview: the real indicator and its window on $DISPLAY over a UI state set from options, for
// looking at every row by hand and for screen grabs in tests.
//   pill-preview [--indicator pill|notch] [--dictation JSON] [--speech JSON] [--meeting recording|processing]
//                [--mic-only attachable|untilNextCall] [--offer TITLE] [--notice TEXT] [--meeting-error TEXT]
//                [--reduce-motion]
// --dictation takes the dictation state's keyed JSON ({"listening":{"level":-20,"handsFree":false}}),
// --speech the speech readiness's; a meeting starts now with its notepad closed; an offer comes from
// "CallApp" for an event of that title (empty: no event); an empty notice or meeting error clears it. Each
// line on standard input adds options on top. Once each refresh has settled it prints "shown X Y W H" (X11
// root coordinates) or "hidden"; the indicator's log lines go to standard error. It exits when standard input
// ends.
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <QApplication>
#include <QMetaObject>
#include <QTimer>

#include <nlohmann/json.hpp>

#include "Core/Dictation/DictationState.h"
#include "Core/Speech/SpeechEngine.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/Log/LogSink.h"
#include "Platform/Log/LogStore.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Tracked.h"
#include "TamselVoice/Views/Indicator/Pill.h"
#include "TamselVoice/Views/Indicator/PillContent.h"
#include "TamselVoice/Views/Indicator/PillPanel.h"

namespace {

using namespace tamsel::app;

// The indicator's log lines, as they are written.
class PreviewLogSink final : public platform::LogSink {
public:
    void write(const platform::LogEntry& entry) noexcept override {
        if (entry.category == "indicator") {
            std::cerr << entry.message << std::endl;
        }
    }
};

// Splits a line into words as a shell would: blanks apart, quotes and backslashes keep them together.
std::vector<std::string> previewWords(const std::string& line) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    char quote = 0;
    for (std::size_t i = 0; i < line.size(); ++i) {
        char c = line[i];
        if (quote != 0) {
            if (c == quote) {
                quote = 0;
            } else if (c == '\\' && quote == '"' && i + 1 < line.size()) {
                word += line[++i];
            } else {
                word += c;
            }
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == '\\' && i + 1 < line.size()) {
            word += line[++i];
            inWord = true;
        } else if (c == ' ' || c == '\t') {
            if (inWord) {
                words.push_back(word);
                word.clear();
                inWord = false;
            }
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord) {
        words.push_back(word);
    }
    return words;
}

struct Preview {
    AppState& state;
    Tracked<bool>& notch;

    // Applies the options on top of the state; false (with a message) on one it does not know.
    bool apply(const std::vector<std::string>& words) {
        for (std::size_t i = 0; i < words.size(); ++i) {
            const std::string& option = words[i];
            if (option == "--reduce-motion") {
                platform::ReduceMotion::setOverride(true);
                continue;
            }
            if (i + 1 >= words.size()) {
                std::cerr << "pill-preview: " << option << " needs a value\n";
                return false;
            }
            const std::string& value = words[++i];
            try {
                if (!applyOne(option, value)) {
                    std::cerr << "pill-preview: unknown option or value: " << option << " " << value << "\n";
                    return false;
                }
            } catch (const std::exception& error) {
                std::cerr << "pill-preview: " << option << ": " << error.what() << "\n";
                return false;
            }
        }
        return true;
    }

    bool applyOne(const std::string& option, const std::string& value) {
        if (option == "--indicator") {
            if (value != "pill" && value != "notch") {
                return false;
            }
            notch.set(value == "notch");
        } else if (option == "--dictation") {
            state.dictation.set(nlohmann::json::parse(value).get<tamsel::DictationState>());
        } else if (option == "--speech") {
            state.speech.set(nlohmann::json::parse(value).get<tamsel::SpeechReadiness>());
        } else if (option == "--meeting") {
            if (value != "recording" && value != "processing") {
                return false;
            }
            platform::UUID id = platform::UUID::random();
            state.activeMeeting.set(ActiveMeeting{id, "Preview meeting", platform::Date::now(),
                                                  value == "recording" ? tamsel::Meeting::State::recording
                                                                       : tamsel::Meeting::State::processing});
            state.notepadClosedID.set(id);
        } else if (option == "--mic-only") {
            std::optional<AppState::MicOnly> micOnly = AppState::MicOnly::fromRawValue(value);
            if (!micOnly) {
                return false;
            }
            state.meetingMicOnly.set(micOnly);
        } else if (option == "--offer") {
            Offer offer{"CallApp", std::nullopt};
            if (!value.empty()) {
                tamsel::CalendarMeeting event;
                event.id = "preview";
                event.title = value;
                event.start = platform::Date::now();
                event.end =
                    platform::Date::fromSecondsSince1970(platform::Date::now().secondsSince1970() + 1800);
                offer.event = event;
            }
            state.offer.set(offer);
        } else if (option == "--notice") {
            // An empty text clears it, so that a later line can take it away.
            state.notice.set(value.empty() ? std::nullopt : std::optional<std::string>(value));
        } else if (option == "--meeting-error") {
            state.meetingError.set(value.empty() ? std::nullopt : std::optional<std::string>(value));
        } else {
            return false;
        }
        return true;
    }
};

void printPreviewLine(const std::string& line) {
    std::cout << line << std::endl;
}

} // namespace

int main(int argc, char** argv) {
    QApplication::setApplicationName(QStringLiteral("pill-preview"));
    QApplication application(argc, argv);
    platform::MainQueue::shared().bind([&application](platform::MainQueue::Job job) {
        QMetaObject::invokeMethod(&application, std::move(job), Qt::QueuedConnection);
    });
    auto sink = std::make_shared<PreviewLogSink>();
    platform::LogStore::shared().addSink(sink);

    AppState state;
    // The settings' indicator choice, read tracked as the settings model's field is.
    ObservationRegistrar settingsRegistrar;
    Tracked<bool> notch(settingsRegistrar, false);
    Preview preview{state, notch};
    std::vector<std::string> arguments(argv + 1, argv + argc);
    if (!preview.apply(arguments)) {
        return 64;
    }
    // The buttons do nothing here.
    Pill pill(
        state, [&notch] { return notch.get(); }, PillActions{});

    // Lines wait while the previous one settles: the fades take 0.2 s, and the queue and Qt's events run.
    std::vector<std::string> pending;
    bool settling = false;
    bool ended = false;
    std::function<void()> settle;
    auto report = [&] {
        PillController& controller = pill.controller();
        auto* window = dynamic_cast<QtIndicatorWindow*>(controller.window());
        if (controller.isShown.get() && window != nullptr) {
            QRect geometry = window->widget()->geometry();
            printPreviewLine("shown " + std::to_string(geometry.x()) + " " + std::to_string(geometry.y()) +
                             " " + std::to_string(geometry.width()) + " " +
                             std::to_string(geometry.height()));
        } else {
            printPreviewLine("hidden");
        }
    };
    settle = [&] {
        settling = true;
        QTimer::singleShot(450, [&] {
            report();
            settling = false;
            if (!pending.empty()) {
                std::string line = pending.front();
                pending.erase(pending.begin());
                preview.apply(previewWords(line));
                if (PillContent* content = pill.content()) {
                    content->render();
                }
                settle();
            } else if (ended) {
                QApplication::quit();
            }
        });
    };
    settle();

    // Lines are read on a thread of their own and handed to the main thread one by one.
    auto take = [&](std::optional<std::string> line) {
        if (!line) {
            ended = true;
            if (!settling && pending.empty()) {
                QApplication::quit();
            }
            return;
        }
        if (settling) {
            pending.push_back(*line);
            return;
        }
        preview.apply(previewWords(*line));
        if (PillContent* content = pill.content()) {
            content->render();
        }
        settle();
    };
    std::thread reader([&application, &take] {
        std::string line;
        while (std::getline(std::cin, line)) {
            QMetaObject::invokeMethod(
                &application, [&take, line] { take(line); }, Qt::QueuedConnection);
        }
        QMetaObject::invokeMethod(
            &application, [&take] { take(std::nullopt); }, Qt::QueuedConnection);
    });
    reader.detach();
    int status = QApplication::exec();
    platform::LogStore::shared().removeSink(sink);
    platform::MainQueue::shared().unbind();
    return status;
}
