/*
 * Times a text on its way from the app's delivery into a real window by driving two child
 * processes over line-based pipes. The constructor starts the delivery probe, gets a permission
 * dialog answered if asked to, and then opens the window; when a step fails it records the reason
 * and stops, so whyNot() must be empty before deliver() is called. deliver() depends on the order
 * of the probe's four lines: start, words sent, pasted or not, report. The window's whole text is
 * carried from one delivery to the next.
 */
#include "bench/Desktop/DeliveryRoad.h"

#include <nlohmann/json.hpp>

namespace tamsel::bench {
namespace {

using namespace std::chrono_literals;

// "started: " and the monotonic clock's nanoseconds, as the delivery prints its start.
DeliveryRoad::Clock::time_point startedAt(const std::string& line) {
    // Skips the nine characters of "started: ". The probe's number can be compared with
    // Clock::now() here because steady_clock reads the system-wide monotonic clock on Linux.
    return DeliveryRoad::Clock::time_point(std::chrono::nanoseconds(std::stoll(line.substr(9))));
}

} // namespace

DeliveryRoad::DeliveryRoad(const std::vector<std::string>& environment,
                           const std::vector<std::string>& probeVariables,
                           const std::optional<std::string>& commandsName,
                           const std::vector<std::string>& answersDialog) {
    std::vector<std::string> probeEnvironment = probeVariables;
    probeEnvironment.insert(probeEnvironment.end(), environment.begin(), environment.end());
    std::vector<std::string> command{DESTINATION_PROBE, "deliver-lines"};
    if (commandsName) {
        command.push_back(*commandsName);
    }
    probe_ = std::make_unique<testing::PipedProcess>(command, probeEnvironment);
    if (probe_->line(30s) != "ready") {
        whyNot_ = "the delivery did not start";
        return;
    }
    if (!answersDialog.empty()) {
        // The answering command starts before the delivery that raises the dialog.
        testing::PipedProcess answer(answersDialog, environment);
        probe_->writeLine(nlohmann::json("permission").dump());
        // Takes all four lines of this first delivery, or the next deliver() would read them as
        // its own.
        for (int line = 0; line < 4; ++line) {
            probe_->line(30s);
        }
        if (answer.line(30s).empty()) {
            whyNot_ = "the permission dialog was not answered";
            return;
        }
    }
    window_ = std::make_unique<testing::PipedProcess>(
        std::vector<std::string>{"/usr/bin/python3", GTK_TEXT_WINDOW}, environment);
    if (window_->line(30s) != "ready") {
        whyNot_ = "the window took no focus";
    }
}

std::optional<DeliveryRoad::Delivered> DeliveryRoad::deliver(const std::string& text) {
    // As JSON, a text with line breaks still travels as one line.
    probe_->writeLine(nlohmann::json(text).dump());
    const std::string started = probe_->line(30s);
    if (started.rfind("started: ", 0) != 0) {
        return std::nullopt;
    }
    Delivered delivered;
    delivered.started = startedAt(started);
    // "delivered" once the compositor has taken the words; read as it comes, it times the delivery
    // itself, apart from the window's work on them.
    if (probe_->line(30s) != "delivered") {
        return std::nullopt;
    }
    delivered.sent = Clock::now();
    // The window reports its whole content, not what was added: after "one " a delivery of "two"
    // waits for "one two", passing over partial states.
    const std::string wanted = shown_ + text;
    while (shown_ != wanted) {
        const std::string line = window_->line(10s);
        if (line.empty()) {
            // A delivery that copied the words tells so next: the road, not the window, is at fault.
            probe_->line(10s);
            const std::string report = probe_->line(10s);
            // Here a report without a road is tolerated and gives an empty string; the at() calls
            // below throw when a field is absent.
            if (report.rfind("delivery: ", 0) == 0 &&
                nlohmann::json::parse(report.substr(10)).value("road", "") == "copiedOnly") {
                whyNot_ = "the words were only copied: the desktop gave the delivery no way to put them in";
            }
            return std::nullopt;
        }
        if (line.rfind("text: ", 0) == 0) {
            shown_ = nlohmann::json::parse(line.substr(6)).get<std::string>();
        }
    }
    delivered.shown = Clock::now();
    // Whether the words count as pasted, then how the delivery went.
    probe_->line(10s);
    const std::string report = probe_->line(10s);
    if (report.rfind("delivery: ", 0) != 0) {
        return std::nullopt;
    }
    const nlohmann::json how = nlohmann::json::parse(report.substr(10));
    delivered.road = how.at("road").get<std::string>();
    delivered.longestMainStall =
        std::chrono::duration<double, std::milli>(how.at("longestMainStallMilliseconds").get<double>());
    delivered.longestIdleStall =
        std::chrono::duration<double, std::milli>(how.at("longestIdleStallMilliseconds").get<double>());
    return delivered;
}

// Reads exactly one line, so a different line is used up and gives false, as does silence for 30
// seconds.
bool DeliveryRoad::awaitCommand(const std::string& command) {
    return probe_->line(30s) == "command: " + command;
}

} // namespace tamsel::bench
