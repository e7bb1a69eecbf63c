/*
 * Follows a window's printed lines until its field holds the wanted text or 30 seconds are over.
 */
#include "tests/Support/FieldTextWindow.h"

#include <chrono>

#include <nlohmann/json.hpp>

namespace tamsel::testing {

std::string waitForFieldText(PipedProcess& window, const std::string& text) {
    using namespace std::chrono_literals;
    std::string shown;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    // An empty `text` matches at once, before a line is read.
    while (shown != text && std::chrono::steady_clock::now() < deadline) {
        const std::string line = window.line(5s);
        // Other output is skipped; 6 is the length of "text: ".
        if (line.rfind("text: ", 0) == 0) {
            shown = nlohmann::json::parse(line.substr(6)).get<std::string>();
        }
    }
    return shown;
}

} // namespace tamsel::testing
