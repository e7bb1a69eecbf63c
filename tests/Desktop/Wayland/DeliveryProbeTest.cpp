/*
 * Runs dictations through a separate probe process and checks what they left on the desktop. The
 * two sides talk in lines: one JSON string goes in for each text, and two progress lines, an
 * outcome and a JSON report come back in that order. The report is kept in `report_`, which the
 * accessors read, so they describe the latest one only. The clipboard readers run command-line
 * tools inside the same desktop.
 */
#include "tests/Desktop/Wayland/DeliveryProbeTest.h"

#include <filesystem>
#include <vector>

#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TestFiles.h"

namespace tamsel::testing {
namespace {

} // namespace

using namespace std::chrono_literals;

void DeliveryProbeTest::SetUp() {
    PrivateDesktopTest::SetUp();
    // A skip or fatal failure in the base returns only from the base's own SetUp, so it has to be
    // checked here before `desktop_` is used.
    if (IsSkipped() || HasFatalFailure()) {
        return;
    }
    // On, as the app leaves it once started, so that windows show their fields from the start.
    ASSERT_TRUE(AccessibilityBus::switchOn(desktop_->busAddress()));
}

std::unique_ptr<PipedProcess> DeliveryProbeTest::startDelivery(const std::string& ownWindow) {
    std::vector<std::string> command{DESTINATION_PROBE, "deliver-lines"};
    if (!ownWindow.empty()) {
        command.push_back(ownWindow);
    }
    auto probe = std::make_unique<PipedProcess>(command, desktop_->xwaylandQtEnvironment());
    return probe->line(30s) == "ready" ? std::move(probe) : nullptr;
}

std::string DeliveryProbeTest::deliver(PipedProcess& probe, const std::string& text) {
    // JSON escapes line breaks, so a text of several lines still travels as one. `dump` throws on
    // text that isn't valid UTF-8.
    probe.writeLine(nlohmann::json(text).dump());
    // Cleared first, so that a failed delivery can't show the previous one's road or cause.
    report_ = nlohmann::json::object();
    if (probe.line(30s).rfind("started: ", 0) != 0 || probe.line(30s) != "delivered") {
        return {};
    }
    const std::string outcome = probe.line(30s);
    return readReport(probe) ? outcome : std::string();
}

bool DeliveryProbeTest::readReport(PipedProcess& probe) {
    const std::string report = probe.line(30s);
    if (report.rfind("delivery: ", 0) != 0) {
        return false;
    }
    // 10 is the length of "delivery: "; malformed JSON after it throws.
    report_ = nlohmann::json::parse(report.substr(10));
    return true;
}

std::string DeliveryProbeTest::road() const {
    // The default covers a missing key only: a null or a number under "road" throws.
    return report_.value("road", "");
}

std::string DeliveryProbeTest::copyCause() const {
    return report_.value("copyCause", "");
}

nlohmann::json DeliveryProbeTest::portalClipboardShared() const {
    return report_.value("portalClipboardShared", nlohmann::json());
}

nlohmann::json DeliveryProbeTest::destination() const {
    return report_.value("destination", nlohmann::json::object());
}

std::string DeliveryProbeTest::deliveryLog() const {
    const std::filesystem::path log = desktop_->home() / "state" / "com.tamselvoice.app.dev" / "tamsel.log";
    return std::filesystem::exists(log) ? readFile(log) : "";
}

ProcessResult DeliveryProbeTest::onDesktop(const std::vector<std::string>& command) const {
    std::vector<std::string> arguments{"5"};
    arguments.insert(arguments.end(), command.begin(), command.end());
    return runProcess("/usr/bin/timeout", arguments, environmentChanges(desktop_->environment()));
}

DeliveryProbeTest::Offered DeliveryProbeTest::waylandClipboard() const {
    Offered offered;
    for (const std::string& type : nonEmptyLines(onDesktop({"wl-paste", "--list-types"}).output)) {
        // Without `--no-newline`, wl-paste may add a line break that the clipboard doesn't hold.
        offered[type] = onDesktop({"wl-paste", "--no-newline", "--type", type}).output;
    }
    return offered;
}

DeliveryProbeTest::Offered DeliveryProbeTest::xClipboard() const {
    Offered offered;
    for (const std::string& target :
         nonEmptyLines(onDesktop({"xclip", "-o", "-selection", "clipboard", "-t", "TARGETS"}).output)) {
        if (target != "TARGETS" && target != "TIMESTAMP" && target != "MULTIPLE" &&
            target != "SAVE_TARGETS") {
            offered[target] = onDesktop({"xclip", "-o", "-selection", "clipboard", "-t", target}).output;
        }
    }
    return offered;
}

std::string DeliveryProbeTest::described(const Offered& offered) {
    std::string text;
    for (const auto& [type, bytes] : offered) {
        text += type + " = \"";
        // Unsigned, because a negative char would index before `digits`. Byte 0xe9 gives 14 and 9,
        // so `\xe9`; a backslash becomes `\x5c`, so it can't pass for an escape.
        for (const unsigned char byte : bytes) {
            if (byte >= 0x20 && byte < 0x7f && byte != '\\') {
                text += static_cast<char>(byte);
            } else {
                static constexpr char digits[] = "0123456789abcdef";
                text += std::string("\\x") + digits[byte >> 4] + digits[byte & 15];
            }
        }
        text += "\"\n";
    }
    return text;
}

} // namespace tamsel::testing
