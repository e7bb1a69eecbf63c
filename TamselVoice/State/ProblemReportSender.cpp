/*
 * Builds the problem report in two waits and delivers it. The indicator's section arrives first
 * through its hook, then the header lines are gathered, then the log is read off the main thread
 * and all of it is composed into one text with its mail link. Sending wraps making: when the
 * finished report arrives, it goes to the clipboard, a notice is shown and, if asked for, the mail
 * draft is opened. The environment and the stop source of the last notice are process-wide
 * function statics, so both belong to the main thread.
 */
#include "TamselVoice/State/ProblemReportSender.h"

#include <chrono>
#include <exception>
#include <stop_token>
#include <utility>
#include <vector>

#include "Platform/Audio/Permissions.h"
#include "Platform/Input/Pasteboard.h"
#include "Platform/Net/LinkOpener.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/ProblemReportBody.h"
#include "TamselVoice/State/ProblemReportIndicator.h"

namespace tamsel::app {
namespace {

ProblemReportEnvironment& reportEnvironment() {
    static ProblemReportEnvironment environment;
    return environment;
}

std::string reportAnswer(bool yes) {
    return yes ? "allowed" : "not allowed";
}

// Denied leaves the switch and shares the last return, so a value outside the three cases also
// reads as "not allowed".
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

// The report's notice of the last send; stopping it leaves that notice to whatever replaced it.
std::stop_source& reportNoticeTask() {
    static std::stop_source task;
    return task;
}

} // namespace

void ProblemReportSender::setEnvironment(ProblemReportEnvironment environment) {
    reportEnvironment() = std::move(environment);
}

void ProblemReportSender::make(AppState& state, std::function<void(ProblemReportMessage)> completion) {
    // Copied into the closure, so that a setEnvironment during the wait for the indicator does not
    // mix two environments in one report. `state` is captured by reference and must still exist
    // when the indicator answers.
    const ProblemReportEnvironment environment = reportEnvironment().withAppDefaults();
    ProblemReportIndicator::section([&state, environment,
                                     completion = std::move(completion)](std::string indicator) mutable {
        // The header is gathered only now, so its answers are as fresh as the indicator's
        // evidence. Moving `completion` onward below is why the closure is mutable and good for
        // one call.
        std::vector<std::string> header = environment.machineLines();
        header.push_back("Accessibility: " + reportAnswer(environment.accessibilityTrusted()));
        header.push_back("Microphone: " + reportAnswer(environment.permissions->microphoneAuthorization() ==
                                                       platform::CaptureAuthorization::authorized));
        header.push_back("System Audio Recording: " + reportAnswer(environment.systemAudioPermitted()));
        header.push_back("Calendars: " + calendarAnswer(state.calendarAccess.get()));
        const std::string address = environment.supportAddress();
        // Only the log reader goes to the worker, which therefore touches neither `state` nor the
        // rest of the environment.
        state.awaitOffMain([read = environment.recentLog] { return read(); },
                           [header = std::move(header), indicator = std::move(indicator), address,
                            completion = std::move(completion)](Awaited<std::vector<std::string>>& log) {
                               std::vector<std::string> lines;
                               try {
                                   // A log that cannot be read does not lose the report: the
                                   // exception's text becomes the log's single line, and composing
                                   // goes on as usual.
                                   lines = std::move(log.get());
                               } catch (const std::exception& error) {
                                   lines = {std::string("Log unavailable: ") + error.what()};
                               }
                               const std::string text =
                                   ProblemReportBody::compose(header, indicator, std::move(lines));
                               completion(ProblemReportMessage{"Send to " + address + "\n" + text,
                                                               ProblemReportBody::mailLink(address, text)});
                           });
    });
}

void ProblemReportSender::send(AppState& state, bool openMail,
                               std::function<void(std::optional<std::string> url)> completion) {
    make(state, [&state, openMail, completion = std::move(completion)](ProblemReportMessage report) {
        // Looked up anew, so an environment installed while the log was being read already decides
        // the clipboard, the notice and the link opener.
        const ProblemReportEnvironment environment = reportEnvironment().withAppDefaults();
        environment.pasteboard->write(
            {platform::PasteboardItem{{{platform::Pasteboard::plainTextType, report.text}}}});
        // The old source is stopped before it is overwritten, since nothing here can reach it
        // afterwards. A stopped source stays stopped, so the new notice needs a fresh one for its
        // token.
        reportNoticeTask().request_stop();
        reportNoticeTask() = std::stop_source();
        state.showNotice("Report copied. Paste it into an email to " + environment.supportAddress(),
                         std::chrono::seconds(noticeSeconds), reportNoticeTask().get_token());
        if (openMail && report.url) {
            // Nothing checks whether a mail program took it: the text is on the clipboard either way.
            environment.links->open(*report.url);
        }
        // The completion may be empty. It is given the link even when `openMail` is false and no
        // draft was opened.
        if (completion) {
            completion(report.url);
        }
    });
}

} // namespace tamsel::app
