#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "tests/Support/ChildProcess.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/PrivateDesktopTest.h"

namespace tamsel::testing {

// A real Wayland desktop with its accessibility bus on, and the app's delivery run there by
// `destination-probe deliver-lines`: each dictation's outcome and the report that follows it.
class DeliveryProbeTest : public PrivateDesktopTest {
protected:
    // Each format a clipboard offers, with its bytes.
    using Offered = std::map<std::string, std::string>;

    void SetUp() override;

    // The app's delivery, with its back ends as the app chooses them in this session, on Xwayland. It runs
    // before any window opens, as the app does: a seat that had no keyboard gains the app's. With a window
    // of its own ("--own-window", or "--own-field" with a focused field), as the app's, it is ready once
    // that window is active.
    std::unique_ptr<PipedProcess> startDelivery(const std::string& ownWindow = {});

    // "pasted" or "copied", as the dictation tells; empty when the delivery failed. The road it took and
    // why it copied are road() and copyCause() then.
    std::string deliver(PipedProcess& probe, const std::string& text);
    // The report that follows the outcome the probe told last.
    bool readReport(PipedProcess& probe);

    // The last delivery's road, as the probe names it ("xwaylandPaste", "portalTyping", ...).
    std::string road() const;
    // Why the last delivery copied ("none", "fieldUnchanged", ...).
    std::string copyCause() const;
    // Whether the portal session the last delivery typed through shares its clipboard; null without one.
    nlohmann::json portalClipboardShared() const;
    // The destination the last delivery read as it started, as `destination-probe capture` prints it.
    nlohmann::json destination() const;

    // What the delivery logged, for a failing test's message.
    std::string deliveryLog() const;

    // A program's run on the desktop, bounded: a clipboard owner that never writes would hold it.
    ProcessResult onDesktop(const std::vector<std::string>& command) const;
    // The session's clipboard as Wayland programs read it.
    Offered waylandClipboard() const;
    // The session's clipboard as X programs on Xwayland read it; the targets that only describe the
    // selection are left out.
    Offered xClipboard() const;
    // One line a format, bytes outside printable ASCII as \xHH.
    static std::string described(const Offered& offered);

private:
    nlohmann::json report_ = nlohmann::json::object();
};

} // namespace tamsel::testing
