#include "TamselVoice/State/ProblemReportSender.h"

#include <chrono>
#include <stop_token>
#include <unistd.h>
#include <utility>

#include "Audio/SystemAudio/SystemCapture.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/AccessibilityTrust.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Log/LogStore.h"
#include "Platform/Net/LinkOpener.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/ProblemReportBody.h"

namespace tamsel::app {
namespace {

ProblemReport::Environment& reportEnvironment() {
    static ProblemReport::Environment environment;
    return environment;
}

// The installed environment with every empty member filled with the app's own.
ProblemReport::Environment resolvedReportEnvironment() {
    ProblemReport::Environment environment = reportEnvironment();
    if (!environment.accessibilityTrusted) {
        environment.accessibilityTrusted = [] {
            return platform::AccessibilityTrust::installed()->isTrusted();
        };
    }
    if (!environment.permissions) {
        environment.permissions = platform::Permissions::system();
    }
    if (!environment.systemAudioPermitted) {
        environment.systemAudioPermitted = [] {
            return SystemCapture::isPermitted(*platform::AudioDevices::system());
        };
    }
    if (!environment.recentLog) {
        environment.recentLog = [] {
            return ProblemReport::recentLog(platform::LogStore::shared(), platform::Date::now(),
                                            static_cast<int>(::getpid()));
        };
    }
    if (!environment.pasteboard) {
        environment.pasteboard = platform::Pasteboard::installed();
    }
    if (!environment.links) {
        environment.links = platform::LinkOpener::installed();
    }
    if (environment.defaults == nullptr) {
        environment.defaults = &platform::UserDefaults::standard();
    }
    if (!environment.machineLines) {
        environment.machineLines = [] { return ProblemReport::machineLines(); };
    }
    return environment;
}

std::string reportAnswer(bool yes) {
    return yes ? "allowed" : "not allowed";
}

std::string calendarAnswer(CalendarFeed::Access access) {
    switch (access.value()) {
    case CalendarFeed::Access::notDetermined:
        return "not asked yet";
    case CalendarFeed::Access::granted:
        return "allowed";
    case CalendarFeed::Access::denied:
        break;
    }
    return "not allowed";
}

std::string supportAddress(const platform::UserDefaults& defaults) {
    const std::optional<std::string> stored = defaults.string(ProblemReport::supportAddressKey);
    return stored && !stored->empty() ? *stored : std::string(ProblemReport::defaultSupportAddress);
}

// The report's notice of the last send; stopping it leaves that notice to whatever replaced it.
std::stop_source& reportNoticeTask() {
    static std::stop_source task;
    return task;
}

} // namespace

void ProblemReportSender::setEnvironment(ProblemReport::Environment environment) {
    reportEnvironment() = std::move(environment);
}

void ProblemReportSender::make(AppState& state, std::function<void(ProblemReport::Report)> completion) {
    const ProblemReport::Environment environment = resolvedReportEnvironment();
    ProblemReport::indicatorSection([&state, environment,
                                     completion = std::move(completion)](std::string indicator) mutable {
        std::vector<std::string> header = environment.machineLines();
        header.push_back("Accessibility: " + reportAnswer(environment.accessibilityTrusted()));
        header.push_back("Microphone: " + reportAnswer(environment.permissions->microphoneAuthorization() ==
                                                       platform::CaptureAuthorization::authorized));
        header.push_back("System Audio Recording: " + reportAnswer(environment.systemAudioPermitted()));
        header.push_back("Calendars: " + calendarAnswer(state.calendarAccess.get()));
        const std::string address = supportAddress(*environment.defaults);
        state.awaitOffMain([read = environment.recentLog] { return read(); },
                           [header = std::move(header), indicator = std::move(indicator), address,
                            completion = std::move(completion)](Awaited<std::vector<std::string>>& log) {
                               std::vector<std::string> lines;
                               try {
                                   lines = std::move(log.get());
                               } catch (const std::exception& error) {
                                   lines = {std::string("Log unavailable: ") + error.what()};
                               }
                               const std::string text =
                                   ProblemReportBody::compose(header, indicator, std::move(lines));
                               completion(ProblemReport::Report{"Send to " + address + "\n" + text,
                                                                ProblemReportBody::mailLink(address, text)});
                           });
    });
}

void ProblemReportSender::send(AppState& state, bool openMail,
                               std::function<void(std::optional<std::string> url)> completion) {
    make(state, [&state, openMail, completion = std::move(completion)](ProblemReport::Report report) {
        const ProblemReport::Environment environment = resolvedReportEnvironment();
        environment.pasteboard->write(
            {platform::PasteboardItem{{{platform::Pasteboard::plainTextType, report.text}}}});
        reportNoticeTask().request_stop();
        reportNoticeTask() = std::stop_source();
        state.showNotice("Report copied. Paste it into an email to " + supportAddress(*environment.defaults),
                         std::chrono::seconds(ProblemReport::noticeSeconds), reportNoticeTask().get_token());
        if (openMail && report.url) {
            // Nothing checks whether a mail program took it: the text is on the clipboard either way.
            environment.links->open(*report.url);
        }
        if (completion) {
            completion(report.url);
        }
    });
}

} // namespace tamsel::app
