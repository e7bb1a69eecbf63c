/*
 * Puts a known selection on a desktop's clipboard and reads the clipboard back through
 * command-line programs, so that two snapshots can be compared. The copy is made either by a
 * short-lived shell pipeline or by a pasteboard this object keeps, depending on the session. Each
 * snapshot first lists the offered types, then fetches the bytes of each with a separate process.
 * The comparison works on the resulting maps alone and needs no desktop.
 */
#include "bench/RoadTable/SessionClipboard.h"

#include <vector>

#include "Platform/Desktop/Wayland/DataControlPasteboard.h"
#include "Platform/Desktop/Wayland/WaylandConnection.h"
#include "tests/Support/ChildProcess.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/ScopedEnvironment.h"

namespace tamsel::bench {
namespace {

// The targets that only describe the selection, which X programs and mutter's Wayland side offer.
bool describesTheSelection(const std::string& type) {
    // TIMESTAMP, for one, tells when the owner took the selection, so it would differ after a
    // restore even with identical contents.
    return type == "TARGETS" || type == "TIMESTAMP" || type == "MULTIPLE" || type == "SAVE_TARGETS";
}

platform::PasteboardItem copiedInASpreadsheet() {
    platform::PasteboardItem item;
    // The euro sign has no Latin-1 code, hence EUR in STRING. The last entry passes its length, 3
    // bytes plus the 5 of " cell", because a plain literal would end at its leading zero byte.
    item.types = {{platform::Pasteboard::plainTextType, "Umsatz März: 12 400 €"},
                  {"text/plain", "Umsatz März: 12 400 €"},
                  {"UTF8_STRING", "Umsatz März: 12 400 €"},
                  {"STRING", "Umsatz M\xe4rz: 12 400 EUR"},
                  {"TEXT", "Umsatz März: 12 400 €"},
                  {"text/html", "<table><tr><td>Umsatz März</td><td>12 400 €</td></tr></table>"},
                  {"application/x-road-table-cell", std::string("\x00\x02\xff cell", 8)}};
    return item;
}

} // namespace

// Only a reference is kept, so the desktop must outlive this object.
SessionClipboard::SessionClipboard(const testing::PrivateDesktop& desktop) : desktop_(desktop) {}

// Defined here, where the pasteboard's type is complete, as the unique_ptr's deleter requires; the
// header only declares it.
SessionClipboard::~SessionClipboard() = default;

bool SessionClipboard::copyEarlier() {
    if (desktop_.session() == testing::PrivateDesktop::Session::mutter ||
        desktop_.session() == testing::PrivateDesktop::Session::x11) {
        // The shell takes "hold" as $0 and the text as $1, so the text is never parsed as shell
        // code.
        return testing::runToSuccess({"sh", "-c",
                                      "printf %s \"$1\" | xclip -selection clipboard -t UTF8_STRING", "hold",
                                      "Umsatz März: 12 400 €"},
                                     {desktop_.environment(), desktop_.home() / "xclip.log", {}});
    }
    if (!copiedFrom_) {
        testing::ScopedEnvironment environment;
        // An absolute socket path makes libwayland ignore XDG_RUNTIME_DIR.
        environment.set("WAYLAND_DISPLAY", (desktop_.runtime() / desktop_.waylandDisplay()).string());
        connection_ = platform::WaylandConnection::open();
        if (!connection_) {
            return false;
        }
        // Kept as a member because a Wayland selection is served by its source's client, which
        // must still be there when others paste. Later calls reuse it.
        copiedFrom_ = std::make_unique<platform::DataControlPasteboard>(connection_);
    }
    if (!copiedFrom_->isAvailable()) {
        return false;
    }
    copiedFrom_->write({copiedInASpreadsheet()});
    return true;
}

SessionClipboard::Offered SessionClipboard::wayland() const {
    // Bounded: a clipboard owner that never writes would hold a reader.
    const auto run = [this](const std::vector<std::string>& command) {
        // Seconds for each process, not for the snapshot: seven types plus the listing may take
        // 40.
        std::vector<std::string> arguments{"5"};
        arguments.insert(arguments.end(), command.begin(), command.end());
        return testing::runProcess("/usr/bin/timeout", arguments,
                                   testing::environmentChanges(desktop_.environment()))
            .output;
    };
    Offered offered;
    for (const std::string& type : testing::nonEmptyLines(run({"wl-paste", "--list-types"}))) {
        if (describesTheSelection(type)) {
            continue;
        }
        // Without --no-newline wl-paste may append a line break that the owner never offered.
        offered[type] = run({"wl-paste", "--no-newline", "--type", type});
    }
    return offered;
}

SessionClipboard::Offered SessionClipboard::x() const {
    const auto run = [this](const std::string& target) {
        return testing::runProcess("/usr/bin/timeout",
                                   {"5", "xclip", "-o", "-selection", "clipboard", "-t", target},
                                   testing::environmentChanges(desktop_.environment()))
            .output;
    };
    Offered offered;
    for (const std::string& target : testing::nonEmptyLines(run("TARGETS"))) {
        if (!describesTheSelection(target)) {
            offered[target] = run(target);
        }
    }
    return offered;
}

std::string SessionClipboard::difference(const Offered& before, const Offered& after) {
    if (before == after) {
        return "same (" + std::to_string(before.size()) + " types)";
    }
    // For example, {STRING, TEXT} becoming {TEXT with other bytes, text/html} gives "-STRING ~TEXT
    // +text/html": losses and changes in key order, then additions.
    std::string changes;
    const auto note = [&changes](const std::string& change) {
        changes += (changes.empty() ? "" : " ") + change;
    };
    for (const auto& [type, bytes] : before) {
        const auto now = after.find(type);
        if (now == after.end()) {
            note("-" + type);
        } else if (now->second != bytes) {
            note("~" + type);
        }
    }
    for (const auto& [type, bytes] : after) {
        if (!before.contains(type)) {
            note("+" + type);
        }
    }
    return changes;
}

} // namespace tamsel::bench
