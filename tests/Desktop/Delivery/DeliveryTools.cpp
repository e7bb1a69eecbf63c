/*
 * Starts the two helper programs the delivery tests talk to over pipes, and takes the first line
 * each prints as its answer.
 */
#include "tests/Desktop/Delivery/DeliveryTools.h"

#include <chrono>

namespace tamsel::testing {

using namespace std::chrono_literals;

std::unique_ptr<PipedProcess> openTextFieldWindow(const std::vector<std::string>& options,
                                                  std::string& whyNot) {
    std::vector<std::string> command{TEXT_FIELD_WINDOW};
    command.insert(command.end(), options.begin(), options.end());
    auto window = std::make_unique<PipedProcess>(command);
    // A window of thousands of labels takes a while to come up.
    if (window->line(30s) != "ready") {
        whyNot = "the window never got focus";
        return nullptr;
    }
    return window;
}

std::string probeDestination(const std::vector<std::string>& arguments) {
    std::vector<std::string> command{DESTINATION_PROBE};
    command.insert(command.end(), arguments.begin(), arguments.end());
    // The process object ends with this call, so a caller that needs later lines, or a probe that
    // goes on running, must hold its own PipedProcess.
    PipedProcess probe(command);
    return probe.line();
}

} // namespace tamsel::testing
