// tamsel_road_table: dictations on the real Wayland desktops into the windows a user has open, as a table.
// Real speech (espeak-ng sentences, recognized by the real Parakeet TDT v3 recognizer through the dictation
// controller, as the release-to-field benchmark does) is handed to the app's delivery on headless sway, KDE
// (kwin_wayland --virtual) and GNOME (mutter --headless), each with only its own portal back end, into GTK 3,
// GTK 4, foot, xterm on Xwayland, lxterminal and a Qt 5 window on Xwayland. Per desktop and window: the
// dictations that landed whole of those tried, the characters of them that did not arrive, the earlier
// clipboard afterwards beside before (every type, with its bytes; after the 500 characters too, where that
// differs), and the time from a 500-character delivery's start to its last character shown; then, on KDE,
// a remote desktop portal that answers only some 40 s after the app started, each dictation of that run
// listed below the table with its start and what became of it. The X11 paste into GTK 3 on Xvfb runs
// first, the peer of the 500-character times. Prints a Markdown table on standard output, its progress on
// standard error.
//   tamsel_road_table [--desktop x11|sway|kwin|mutter]... [--target gtk3|gtk4|foot|xterm|lxterminal|qt5]...
//                     [--dictations N] [--late-portal yes|no|only]
//                     [--late-portal-held back-end|front-end|both]
// Every desktop and every window unless some are named; the late-portal run unless "no" ("only": that run
// alone), with KDE's back end the part that answers late unless the front end (xdg-desktop-portal) or
// each in turn is named.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/Environment.h"
#include "Platform/Foundation/StandardDirectories.h"
#include "bench/RealAsr/PasteWatch.h"
#include "bench/RealAsr/ReadyEngine.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "bench/RoadTable/RoadDelivery.h"
#include "bench/RoadTable/RoadTarget.h"
#include "bench/RoadTable/SessionClipboard.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"
#include "tests/Support/AccessibilityBus.h"
#include "tests/Support/PrivateDesktop.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::bench {
namespace {

using namespace std::chrono_literals;
using testing::PrivateDesktop;
using Clock = std::chrono::steady_clock;

// Sentences of everyday dictation that no test holds.
const std::vector<std::string> sentences{
    "The plumber will come on Tuesday morning to fix the leaking kitchen tap.",
    "Remind me to buy oat milk, fresh basil and two lemons on the way home.",
    "Our flight to Lisbon leaves at half past seven, so we should pack tonight.",
    "Could you send the signed contract back to Maria before the end of the week?",
    "The library closes early on Fridays during the summer holidays.",
};

// 500 characters that every desktop's layout types whole: capitals, digits and shifted signs among them.
std::string fiveHundredCharacters() {
    std::string text;
    while (text.size() < 500) {
        text += "Ship 25 CRATES of pears (not 52!) to Dana's shop by noon; call #4 if late? ";
    }
    return text.substr(0, 500);
}

// What the real recognizer made of each sentence, through the dictation controller: the words the app
// pastes.
std::optional<std::vector<std::string>> recognizedSentences(std::string& whyNot) {
    if (const auto why = RealRecognizer::unavailable()) {
        whyNot = *why;
        return std::nullopt;
    }
    testing::ControllerRig rig;
    rig.engine = readyEngine(*RealRecognizer::folder());
    if (!rig.engine) {
        whyNot = "the speech engine failed to load the model folder";
        return std::nullopt;
    }
    PasteWatch watch;
    std::string pasted;
    watchPastes(rig, watch, &pasted);
    rig.start();
    std::vector<std::string> recognized;
    for (const std::string& sentence : sentences) {
        const std::vector<float> speech = RealSpeech::utterance(RealSpeech::scratch(), sentence);
        if (speech.empty()) {
            whyNot = "espeak-ng made no speech";
            return std::nullopt;
        }
        watch.reset();
        rig.hearWhileHeld(speech);
        rig.holdUp();
        if (!watch.wait(60s) || pasted.empty()) {
            whyNot = "the controller pasted nothing for \"" + sentence + "\"";
            return std::nullopt;
        }
        recognized.push_back(pasted);
        rig.waitForRows(recognized.size());
    }
    return recognized;
}

std::u32string codePoints(const std::string& text) {
    std::u32string points;
    for (std::size_t at = 0; at < text.size();) {
        const auto lead = static_cast<unsigned char>(text[at]);
        const std::size_t length = lead < 0x80 ? 1 : lead < 0xe0 ? 2 : lead < 0xf0 ? 3 : 4;
        char32_t point = length == 1 ? lead : lead & (0x7f >> length);
        for (std::size_t next = 1; next < length && at + next < text.size(); ++next) {
            point = (point << 6) | (static_cast<unsigned char>(text[at + next]) & 0x3f);
        }
        points.push_back(point);
        at += length;
    }
    return points;
}

// The characters of `wanted` that are not in `got`, in order: its length less their longest common
// subsequence.
std::size_t charactersLost(const std::string& wanted, const std::string& got) {
    const std::u32string a = codePoints(wanted);
    const std::u32string b = codePoints(got);
    std::vector<std::size_t> row(b.size() + 1, 0);
    for (const char32_t character : a) {
        std::size_t diagonal = 0;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t above = row[j];
            row[j] = character == b[j - 1] ? diagonal + 1 : std::max(row[j], row[j - 1]);
            diagonal = above;
        }
    }
    return a.size() - row[b.size()];
}

// The start of what a window shows, escaped, so that a control key it took in place of the words can be
// seen; cut where a character starts.
std::string escapedStart(const std::string& shown) {
    std::size_t cut = std::min<std::size_t>(shown.size(), 24);
    while (cut > 0 && cut < shown.size() && (static_cast<unsigned char>(shown[cut]) & 0xc0) == 0x80) {
        --cut;
    }
    return nlohmann::json(shown.substr(0, cut)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

// One row of the table.
struct Cell {
    std::string desktop;
    std::string target;
    int tried = 0;
    int landed = 0;
    std::size_t lost = 0;
    std::set<std::string> clipboardAfter;
    std::set<std::string> roads;
    std::optional<double> fiveHundredMilliseconds;
    std::string notes;
    // Each dictation's way, printed one by one below the table where `tellsEach`.
    std::vector<std::string> each;
    bool tellsEach = false;

    void note(const std::string& text) {
        if (notes.find(text) == std::string::npos) {
            notes += (notes.empty() ? "" : "; ") + text;
        }
    }
};

std::string joined(const std::set<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        text += (text.empty() ? "" : ", ") + item;
    }
    return text;
}

void progress(const std::string& line) {
    std::cerr << "road-table: " << line << std::endl;
}

// The earlier clipboard as the window's programs see it: the Wayland one, and for a window on Xwayland
// also its X one, which the compositor hands on while one of its windows has the keyboard.
SessionClipboard::Offered snapshot(const SessionClipboard& clipboard, bool onXwayland) {
    SessionClipboard::Offered offered;
    for (const auto& [type, bytes] : clipboard.wayland()) {
        offered["wayland " + type] = bytes;
    }
    if (onXwayland) {
        for (const auto& [type, bytes] : clipboard.x()) {
            offered["X " + type] = bytes;
        }
    }
    return offered;
}

// One dictation of `text` into `target`: whether it landed whole, what it lost, and the clipboard after;
// what became of it is added to the cell's dictations one by one.
void dictate(Cell& cell, RoadDelivery& delivery, RoadTarget& target, SessionClipboard& clipboard,
             bool onXwayland, const std::string& text) {
    ++cell.tried;
    if (!clipboard.copyEarlier()) {
        cell.note("the earlier clipboard could not be set");
    }
    SessionClipboard::Offered before;
    // The compositor hands the copy on to Xwayland in its own time.
    testing::waitUntil(
        [&] {
            before = snapshot(clipboard, onXwayland);
            return !before.empty() &&
                   (!onXwayland || std::any_of(before.begin(), before.end(), [](const auto& type) {
                       return type.first.rfind("X ", 0) == 0;
                   }));
        },
        15s, 200ms);
    const std::string earlier = target.shown();
    const RoadDelivery::Outcome outcome = delivery.deliver(text);
    // How long the user waited for the delivery to tell what it did.
    char took[32];
    std::snprintf(took, sizeof took, "%.1f s",
                  std::chrono::duration<double>(Clock::now() - outcome.started).count());
    if (outcome.result.empty()) {
        cell.note("the delivery did not answer");
        cell.each.push_back("not answered");
        return;
    }
    cell.roads.insert(outcome.road);
    const std::string wanted = earlier + text;
    const bool whole = target.waitFor(wanted, outcome.result == "pasted" ? 30s : 3s).has_value();
    const std::string shown = target.shown();
    const std::string added = shown.rfind(earlier, 0) == 0 ? shown.substr(earlier.size()) : shown;
    if (whole) {
        ++cell.landed;
        if (outcome.result == "copied") {
            // In the window and on the clipboard too, in place of the user's copy.
            cell.note("landed and also copied: " + outcome.copyCause);
        }
        cell.each.push_back("landed by " + outcome.road + (outcome.result == "copied" ? ", and copied" : "") +
                            " (" + std::string(took) + ")");
    } else if (outcome.result == "copied") {
        // Keys the window took before the words were copied stay in it.
        cell.note("copied: " + outcome.copyCause +
                  (added.empty() ? "" : ", the window shows " + escapedStart(added)));
        cell.each.push_back("copied: " + outcome.copyCause + " (" + std::string(took) + ")");
    } else {
        cell.lost += charactersLost(text, added);
        cell.note("reported pasted, the window shows " + std::to_string(codePoints(added).size()) + " of " +
                  std::to_string(codePoints(text).size()) + " characters (" + escapedStart(added) + ")");
        cell.each.push_back("reported pasted by " + outcome.road + ", not shown whole (" + took + ")");
    }
    if (outcome.result == "copied") {
        // The words are the clipboard now, as they should be.
        return;
    }
    SessionClipboard::Offered after;
    testing::waitUntil([&] { return (after = snapshot(clipboard, onXwayland)) == before; }, 15s, 200ms);
    cell.clipboardAfter.insert(SessionClipboard::difference(before, after));
}

// The delivery of 500 characters from its start to the last shown, and the earlier clipboard after it,
// where its road differs from the dictations' (GNOME's goes through the app's Xwayland clipboard).
void timeFiveHundred(Cell& cell, RoadDelivery& delivery, RoadTarget& target, SessionClipboard& clipboard,
                     bool onXwayland) {
    const std::string text = fiveHundredCharacters();
    std::optional<SessionClipboard::Offered> before;
    if (clipboard.copyEarlier()) {
        SessionClipboard::Offered offered;
        if (testing::waitUntil(
                [&] {
                    offered = snapshot(clipboard, onXwayland);
                    return !offered.empty() &&
                           (!onXwayland || std::any_of(offered.begin(), offered.end(), [](const auto& type) {
                               return type.first.rfind("X ", 0) == 0;
                           }));
                },
                15s, 200ms)) {
            before = offered;
        }
    }
    const std::string earlier = target.shown();
    const std::string wanted = earlier + text;
    const RoadDelivery::Outcome outcome = delivery.deliver(text);
    if (outcome.result != "pasted") {
        std::string note =
            "500 characters " + (outcome.result.empty() ? "not answered" : "copied: " + outcome.copyCause);
        // Keys the window took before the words were copied stay in it.
        target.waitFor(wanted, 3s);
        const std::string shown = target.shown();
        const std::string added = shown.rfind(earlier, 0) == 0 ? shown.substr(earlier.size()) : shown;
        cell.note(note + (added.empty() ? "" : ", the window shows " + escapedStart(added)));
        return;
    }
    const std::optional<Clock::time_point> shown = target.waitFor(wanted, 60s);
    if (!shown) {
        cell.note(
            "500 characters: " +
            std::to_string(charactersLost(
                text, target.shown().substr(std::min(target.shown().size(), wanted.size() - text.size())))) +
            " lost");
        return;
    }
    cell.fiveHundredMilliseconds =
        std::chrono::duration<double, std::milli>(*shown - outcome.started).count();
    if (!cell.roads.contains(outcome.road)) {
        cell.roads.insert(outcome.road + " (500 characters)");
    }
    if (!before) {
        cell.note("the earlier clipboard could not be set for 500 characters");
        return;
    }
    SessionClipboard::Offered after;
    testing::waitUntil([&] { return (after = snapshot(clipboard, onXwayland)) == *before; }, 15s, 200ms);
    const std::string difference = SessionClipboard::difference(*before, after);
    if (!cell.clipboardAfter.contains(difference)) {
        cell.clipboardAfter.insert(difference + " (500 characters)");
    }
}

std::unique_ptr<PrivateDesktop> standUp(PrivateDesktop::Session session, std::string& whyNot) {
    bool missing = false;
    std::unique_ptr<PrivateDesktop> desktop = PrivateDesktop::start({.session = session}, whyNot, missing);
    // On, as the app leaves it once started, so that windows show their fields from the start.
    if (desktop && !testing::AccessibilityBus::switchOn(desktop->busAddress())) {
        whyNot = "the accessibility bus could not be switched on";
        return nullptr;
    }
    return desktop;
}

std::string desktopName(PrivateDesktop::Session session) {
    switch (session) {
    case PrivateDesktop::Session::sway:
        return "sway";
    case PrivateDesktop::Session::kwin:
        return "KDE";
    case PrivateDesktop::Session::mutter:
        return "GNOME";
    case PrivateDesktop::Session::x11:
        return "X11 (peer)";
    }
    return {};
}

std::vector<Cell> runDesktop(PrivateDesktop::Session session, const std::vector<RoadTarget::Kind>& kinds,
                             const std::vector<std::string>& spoken, int dictations) {
    std::vector<Cell> cells;
    std::string whyNot;
    const std::unique_ptr<PrivateDesktop> desktop = standUp(session, whyNot);
    if (!desktop) {
        cells.push_back(
            {.desktop = desktopName(session), .target = "(all)", .notes = "no desktop: " + whyNot});
        return cells;
    }
    RoadDelivery delivery(*desktop);
    if (!delivery.whyNot().empty()) {
        cells.push_back({.desktop = desktopName(session), .target = "(all)", .notes = delivery.whyNot()});
        return cells;
    }
    if (session == PrivateDesktop::Session::mutter && !delivery.answerRemoteDesktopDialog(*desktop)) {
        cells.push_back(
            {.desktop = desktopName(session), .target = "(all)", .notes = "GNOME's dialog was not answered"});
        return cells;
    }
    SessionClipboard clipboard(*desktop);
    std::size_t next = 0;
    const bool x11 = session == PrivateDesktop::Session::x11;
    for (const RoadTarget::Kind kind : kinds) {
        // X11 is the peer of the Wayland roads into GTK 3.
        if (x11 && kind != RoadTarget::Kind::gtk3) {
            continue;
        }
        Cell cell{.desktop = desktopName(session), .target = RoadTarget::name(kind)};
        progress(cell.desktop + ", " + cell.target);
        const std::unique_ptr<RoadTarget> target = RoadTarget::open(kind, *desktop, whyNot);
        if (!target) {
            cell.note(whyNot);
            cells.push_back(cell);
            continue;
        }
        for (int dictation = 0; dictation < dictations; ++dictation) {
            dictate(cell, delivery, *target, clipboard, x11 || RoadTarget::onXwayland(kind),
                    spoken[next++ % spoken.size()]);
        }
        timeFiveHundred(cell, delivery, *target, clipboard, x11 || RoadTarget::onXwayland(kind));
        cells.push_back(cell);
    }
    return cells;
}

// KDE's portal answering only some 40 s after the app started, as in a session's first minute: what the
// dictations into a GTK 3 window on Wayland meanwhile do, and what they do once it answers, each with the
// time it started. `held` is the part that does not answer: xdg-desktop-portal itself, or KDE's back end
// behind it.
std::vector<Cell> runLatePortal(const std::vector<std::string>& spoken, int dictations,
                                PrivateDesktop::PortalPart held) {
    const std::string heldName =
        held == PrivateDesktop::PortalPart::frontEnd ? "xdg-desktop-portal" : "xdg-desktop-portal-kde";
    const std::string row = "KDE, late portal (" + heldName + " held)";
    std::string whyNot;
    const std::unique_ptr<PrivateDesktop> desktop = standUp(PrivateDesktop::Session::kwin, whyNot);
    if (!desktop) {
        return {{.desktop = row, .target = "GTK 3", .notes = "no desktop: " + whyNot}};
    }
    desktop->holdPortal(true, held);
    const Clock::time_point launched = Clock::now();
    const auto sinceLaunch = [&launched] {
        return std::to_string(
                   std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - launched).count()) +
               " s";
    };
    RoadDelivery delivery(*desktop);
    if (!delivery.whyNot().empty()) {
        desktop->holdPortal(false, held);
        return {{.desktop = row, .target = "GTK 3", .notes = delivery.whyNot()}};
    }
    const std::unique_ptr<RoadTarget> target = RoadTarget::open(RoadTarget::Kind::gtk3, *desktop, whyNot);
    if (!target) {
        desktop->holdPortal(false, held);
        return {{.desktop = row, .target = "GTK 3", .notes = whyNot}};
    }
    SessionClipboard clipboard(*desktop);
    Cell before{.desktop = "KDE, " + heldName + " not yet answering", .target = "GTK 3", .tellsEach = true};
    std::size_t next = 0;
    const auto dictateAt = [&](Cell& cell) {
        const std::string at = sinceLaunch();
        dictate(cell, delivery, *target, clipboard, false, spoken[next++ % spoken.size()]);
        cell.each.back() = "at " + at + ": " + cell.each.back();
    };
    while (before.tried < dictations || Clock::now() - launched < 40s) {
        progress("KDE, late portal: dictation " + std::to_string(before.tried + 1) + " before it answers");
        dictateAt(before);
    }
    desktop->holdPortal(false, held);
    before.note(heldName + " let go " + sinceLaunch() + " after the app started");
    Cell after{.desktop = "KDE, once " + heldName + " answered", .target = "GTK 3", .tellsEach = true};
    for (int dictation = 0; dictation < dictations; ++dictation) {
        progress("KDE, late portal: dictation " + std::to_string(dictation + 1) + " after it answered");
        dictateAt(after);
    }
    timeFiveHundred(after, delivery, *target, clipboard, false);
    return {before, after};
}

void printTable(const std::vector<Cell>& cells, const std::vector<std::string>& spoken) {
    std::cout << "| Desktop | Target | Landed of tried | Characters lost | Earlier clipboard after | "
                 "500 characters | Road | Notes |\n"
                 "|---|---|---|---|---|---|---|---|\n";
    for (const Cell& cell : cells) {
        std::string time = "-";
        if (cell.fiveHundredMilliseconds) {
            time = std::to_string(static_cast<long>(*cell.fiveHundredMilliseconds + 0.5)) + " ms";
        }
        std::cout << "| " << cell.desktop << " | " << cell.target << " | " << cell.landed << " of "
                  << cell.tried << " | " << cell.lost << " | "
                  << (cell.clipboardAfter.empty() ? "-" : joined(cell.clipboardAfter)) << " | " << time
                  << " | " << (cell.roads.empty() ? "-" : joined(cell.roads)) << " | " << cell.notes
                  << " |\n";
    }
    for (const Cell& cell : cells) {
        if (!cell.tellsEach) {
            continue;
        }
        std::cout << "\n" << cell.desktop << ", dictation by dictation (from the app's start):\n";
        for (const std::string& dictation : cell.each) {
            std::cout << "- " << dictation << "\n";
        }
    }
    std::cout << "\nDictated (espeak-ng, recognized by Parakeet TDT v3):\n";
    for (const std::string& text : spoken) {
        std::cout << "- " << text.substr(text.find_first_not_of(' ')) << "\n";
    }
}

int usage() {
    std::cerr
        << "usage: tamsel_road_table [--desktop x11|sway|kwin|mutter]... "
           "[--target gtk3|gtk4|foot|xterm|lxterminal|qt5]... [--dictations N] [--late-portal yes|no|only] "
           "[--late-portal-held back-end|front-end|both]\n";
    return 64;
}

} // namespace
} // namespace tamsel::bench

int main(int argc, char** argv) {
    using tamsel::testing::PrivateDesktop;
    std::vector<PrivateDesktop::Session> desktops;
    std::vector<tamsel::bench::RoadTarget::Kind> kinds;
    int dictations = 3;
    std::string latePortal = "yes";
    std::vector<PrivateDesktop::PortalPart> held{PrivateDesktop::PortalPart::backEnd};
    for (int at = 1; at < argc; ++at) {
        const std::string option = argv[at];
        if (at + 1 >= argc) {
            return tamsel::bench::usage();
        }
        const std::string value = argv[++at];
        const std::map<std::string, PrivateDesktop::Session> sessions{
            {"x11", PrivateDesktop::Session::x11},
            {"sway", PrivateDesktop::Session::sway},
            {"kwin", PrivateDesktop::Session::kwin},
            {"mutter", PrivateDesktop::Session::mutter}};
        if (option == "--desktop" && sessions.contains(value)) {
            desktops.push_back(sessions.at(value));
        } else if (const auto kind = tamsel::bench::RoadTarget::fromOption(value);
                   option == "--target" && kind) {
            kinds.push_back(*kind);
        } else if (option == "--dictations" && std::atoi(value.c_str()) > 0) {
            dictations = std::atoi(value.c_str());
        } else if (option == "--late-portal" && (value == "yes" || value == "no" || value == "only")) {
            latePortal = value;
        } else if (option == "--late-portal-held" &&
                   (value == "back-end" || value == "front-end" || value == "both")) {
            held.clear();
            if (value != "front-end") {
                held.push_back(PrivateDesktop::PortalPart::backEnd);
            }
            if (value != "back-end") {
                held.push_back(PrivateDesktop::PortalPart::frontEnd);
            }
        } else {
            return tamsel::bench::usage();
        }
    }
    if (latePortal == "only") {
        desktops.clear();
    } else if (desktops.empty()) {
        desktops = {PrivateDesktop::Session::x11, PrivateDesktop::Session::sway,
                    PrivateDesktop::Session::kwin, PrivateDesktop::Session::mutter};
    }
    if (kinds.empty()) {
        kinds = tamsel::bench::RoadTarget::kinds();
    }
    // The real weights are kept between runs where the real-speech tests keep them.
    if (!platform::Environment::get(tamsel::testing::testModelCacheVariable)) {
        platform::Environment::set(
            tamsel::testing::testModelCacheVariable,
            (platform::StandardDirectories::caches() / "tamsel-voice" / "test-models").string());
    }
    std::string whyNot;
    // What the model's fetch tells goes with the progress, so that standard output holds the table alone.
    std::fflush(stdout);
    const int output = ::dup(STDOUT_FILENO);
    ::dup2(STDERR_FILENO, STDOUT_FILENO);
    const std::optional<std::vector<std::string>> spoken = tamsel::bench::recognizedSentences(whyNot);
    std::fflush(stdout);
    ::dup2(output, STDOUT_FILENO);
    ::close(output);
    if (!spoken) {
        std::cerr << "road-table: " << whyNot << "\n";
        return 1;
    }
    std::vector<tamsel::bench::Cell> cells;
    for (const PrivateDesktop::Session session : desktops) {
        const std::vector<tamsel::bench::Cell> rows =
            tamsel::bench::runDesktop(session, kinds, *spoken, dictations);
        cells.insert(cells.end(), rows.begin(), rows.end());
    }
    for (const PrivateDesktop::PortalPart part : latePortal == "no" ? decltype(held){} : held) {
        const std::vector<tamsel::bench::Cell> rows = tamsel::bench::runLatePortal(*spoken, dictations, part);
        cells.insert(cells.end(), rows.begin(), rows.end());
    }
    tamsel::bench::printTable(cells, *spoken);
    return 0;
}
