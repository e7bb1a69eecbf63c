/*
 * Serves one HTML page from a loopback server, opens it in a spawned browser, and turns what the
 * page posts back into a list that tests can query. The page's script posts to /report on input,
 * focus and paste; receive() appends each report to reports_, and the wait and list methods read
 * that list in arrival order. mutex_ guards reports_ between the request handler and the test's
 * own calls. Nothing is ever removed from the list, so queries see the whole life of the page.
 */
#include "tests/Desktop/Delivery/BrowserPage.h"

#include <nlohmann/json.hpp>
#include <unistd.h>

#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {
namespace {

// Each report is a small POST of plain text, which a page may send to its own origin without asking.
constexpr const char* pageHtml = R"(<!doctype html>
<html><head><meta charset="utf-8"><title>Fields</title></head>
<body>
<input id="name" value="FIRST_FIELD_TEXT" size="60">
<textarea id="notes" rows="4" cols="60"></textarea>
<script>
function report(kind, field, value) {
    fetch('/report', {method: 'POST', body: JSON.stringify({kind: kind, field: field, value: value})});
}
for (const field of document.querySelectorAll('input, textarea')) {
    field.addEventListener('input', () => report('value', field.id, field.value));
    field.addEventListener('focus', () => report('focus', field.id, field.value));
    field.addEventListener('paste', (event) =>
        report('paste', field.id, event.clipboardData.getData('text/plain')));
}
const busyPerKey = BUSY_PER_KEY;
if (busyPerKey > 0) {
    window.addEventListener('keydown', () => {
        const end = performance.now() + busyPerKey;
        while (performance.now() < end) {
        }
    }, true);
}
const name = document.getElementById('name');
name.focus();
name.setSelectionRange(name.value.length, name.value.length);
</script>
</body></html>
)";

// Replaces the first occurrence only. The placeholder must be in the text: when find() gives npos,
// std::string::replace throws std::out_of_range.
std::string replaced(std::string text, std::string_view placeholder, const std::string& value) {
    text.replace(text.find(placeholder), placeholder.size(), value);
    return text;
}

} // namespace

const char* BrowserPage::program(Browser browser) {
    return browser == Browser::chromium ? "chromium" : "firefox-esr";
}

// The browser builds its title from the page's <title>, "Fields", plus its own suffix, so a change
// to the title in pageHtml must be made here too. Firefox's separator is a long dash, not a
// hyphen.
const char* BrowserPage::windowTitle(Browser browser) {
    return browser == Browser::chromium ? "Fields - Chromium" : "Fields — Mozilla Firefox";
}

BrowserPage::BrowserPage(Browser browser, const std::filesystem::path& log, const Page& page)
    : html_(replaced(replaced(pageHtml, "FIRST_FIELD_TEXT", page.firstFieldText), "BUSY_PER_KEY",
                     std::to_string(page.busyPerKey.count()))) {
    // The server has to exist before the command is built, since url() reads its address. html_ is
    // already complete by then, so the first request can be answered at once.
    server_ = std::make_unique<LoopbackHTTPServer>(
        [this](const LoopbackRequest& request, LoopbackConnection& connection) {
            receive(request, connection);
        });
    // Its profile is the session's home's, made fresh as on a first start; the first start asks nothing,
    // and passwords stay out of a keyring the private session does not have. Chromium's sandbox refuses
    // to run as root.
    std::vector<std::string> command{program(browser)};
    if (browser == Browser::chromium) {
        command.insert(command.end(),
                       {"--no-first-run", "--no-default-browser-check", "--password-store=basic"});
        if (::geteuid() == 0) {
            command.push_back("--no-sandbox");
        }
    }
    command.push_back(url());
    process_ = spawnProcess(command, {{}, log, {}});
}

// The browser stops before the server it talks to. The server then goes before html_, mutex_ and
// reports_, which its handler uses through `this`.
BrowserPage::~BrowserPage() {
    if (process_ > 0) {
        stopProcess(process_);
    }
    server_.reset();
}

std::string BrowserPage::url() const {
    return server_->baseURL() + "/";
}

void BrowserPage::receive(const LoopbackRequest& request, LoopbackConnection& connection) {
    if (request.method == "GET" && request.path == "/") {
        LoopbackHTTPServer::respond(connection, 200, html_, {{"Content-Type", "text/html; charset=utf-8"}});
        return;
    }
    if (request.method == "POST" && request.path == "/report") {
        // With exceptions turned off, a malformed body parses to a discarded value, which is no
        // object, so it adds no report and still gets the 200 below.
        const nlohmann::json report = nlohmann::json::parse(request.body, nullptr, false);
        if (report.is_object()) {
            std::lock_guard lock(mutex_);
            reports_.push_back(
                {report.value("kind", ""), report.value("field", ""), report.value("value", "")});
        }
        LoopbackHTTPServer::respond(connection, 200, "");
        return;
    }
    LoopbackHTTPServer::respond(connection, 404, "");
}

// The newest focus report alone decides. After focus on "name" and then on "notes", waiting for
// "name" fails although it had focus once. The page does not report losing focus, so a field still
// counts after focus has left the page.
bool BrowserPage::waitForFocus(const std::string& field, std::chrono::milliseconds patience) {
    return waitUntil(
        [&] {
            std::lock_guard lock(mutex_);
            for (auto report = reports_.rbegin(); report != reports_.rend(); ++report) {
                if (report->kind == "focus") {
                    return report->field == field;
                }
            }
            return false;
        },
        patience);
}

bool BrowserPage::waitForValue(const std::string& field, const std::string& value,
                               std::chrono::milliseconds patience) {
    return waitUntil(
        [&] {
            // values() takes mutex_ itself, and std::mutex is not recursive, so this lambda must
            // not hold it. Only input events count: the text the field starts with is not found
            // until a change reports it.
            const std::vector<std::string> held = values(field);
            return !held.empty() && held.back() == value;
        },
        patience);
}

std::vector<std::string> BrowserPage::values(const std::string& field) const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> held;
    for (const Report& report : reports_) {
        if (report.kind == "value" && report.field == field) {
            held.push_back(report.value);
        }
    }
    return held;
}

// Pastes into both fields come back in one list, without the field's name.
std::vector<std::string> BrowserPage::pastes() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> carried;
    for (const Report& report : reports_) {
        if (report.kind == "paste") {
            carried.push_back(report.value);
        }
    }
    return carried;
}

} // namespace tamsel::testing
