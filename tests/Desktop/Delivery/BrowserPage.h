#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <sys/types.h>
#include <vector>

#include "tests/Support/LoopbackHTTPServer.h"

namespace tamsel::testing {

// A web page with two fields, shown in a real browser on $DISPLAY as a user starts it: no accessibility
// switch, the profile in $HOME (a fresh one in a test's private session). A loopback server serves the page,
// and the page reports to it what its fields hold on every change, which field takes focus, and what each
// paste event carried.
//
// The page: a one-line field "name" holding a text ("Hello there" unless the test says), focused with the
// caret at its end, then an empty multi-line field "notes" (Tab moves there). A busy page also spends a while
// of JavaScript on every key pressed, as heavy pages do.
class BrowserPage {
public:
    enum class Browser { chromium, firefox };
    struct Page {
        std::string firstFieldText = "Hello there";
        // What each key press costs the page.
        std::chrono::milliseconds busyPerKey{0};
    };

    // The program that runs the browser.
    static const char* program(Browser browser);
    // The title of its window while it shows the page.
    static const char* windowTitle(Browser browser);

    // Starts the browser on the page; what it prints goes to the file `log`.
    BrowserPage(Browser browser, const std::filesystem::path& log, const Page& page);
    ~BrowserPage();
    BrowserPage(const BrowserPage&) = delete;
    BrowserPage& operator=(const BrowserPage&) = delete;

    // Waits until the page has loaded and the field with that id has focus.
    bool waitForFocus(const std::string& field,
                      std::chrono::milliseconds patience = std::chrono::seconds(60));
    // Waits until the field holds `value`.
    bool waitForValue(const std::string& field, const std::string& value,
                      std::chrono::milliseconds patience = std::chrono::seconds(15));
    // Every value the field reported, in order.
    std::vector<std::string> values(const std::string& field) const;
    // What each paste event into the page carried as plain text, in order.
    std::vector<std::string> pastes() const;
    // The page's address: the loopback server's host and port.
    std::string url() const;

private:
    struct Report {
        std::string kind;
        std::string field;
        std::string value;
    };

    void receive(const LoopbackRequest& request, LoopbackConnection& connection);

    std::string html_;
    mutable std::mutex mutex_;
    std::vector<Report> reports_;
    std::unique_ptr<LoopbackHTTPServer> server_;
    pid_t process_ = -1;
};

} // namespace tamsel::testing
