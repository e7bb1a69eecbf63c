#include "bench/RoadTable/RoadDelivery.h"

namespace tamsel::bench {

using namespace std::chrono_literals;

RoadDelivery::RoadDelivery(const testing::PrivateDesktop& desktop) {
    probe_ = std::make_unique<testing::PipedProcess>(
        std::vector<std::string>{DESTINATION_PROBE, "deliver-lines"}, desktop.xwaylandQtEnvironment());
    if (probe_->line(60s) != "ready") {
        whyNot_ = "the delivery did not start";
    }
}

RoadDelivery::Outcome RoadDelivery::deliver(const std::string& text) {
    Outcome outcome;
    probe_->writeLine(nlohmann::json(text).dump());
    // A portal that does not answer holds a delivery for as long as the app waits on it.
    const std::string started = probe_->line(120s);
    if (started.rfind("started: ", 0) != 0) {
        return outcome;
    }
    outcome.started = Clock::time_point(std::chrono::nanoseconds(std::stoll(started.substr(9))));
    if (probe_->line(120s) != "delivered") {
        return outcome;
    }
    const std::string result = probe_->line(60s);
    const std::string report = probe_->line(60s);
    if (report.rfind("delivery: ", 0) != 0) {
        return outcome;
    }
    const nlohmann::json how = nlohmann::json::parse(report.substr(10));
    outcome.result = result;
    outcome.road = how.value("road", "");
    outcome.copyCause = how.value("copyCause", "");
    return outcome;
}

bool RoadDelivery::answerRemoteDesktopDialog(const testing::PrivateDesktop& desktop) {
    testing::PipedProcess press(
        {"/usr/bin/python3", ATSPI_PRESS, "--tick", "Allow remote interaction", "Share"},
        desktop.environment());
    // Before any window: the seat gets its keyboard from this first session.
    deliver("ok");
    return press.line(60s) == "_Share Share";
}

} // namespace tamsel::bench
