#pragma once

#include <QDBusConnection>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tamsel::testing {

class FakePortalObject;

// A stand-in for xdg-desktop-portal on a private bus: the GlobalShortcuts, RemoteDesktop and Clipboard
// interfaces with their real names, requests answered through Response signals, on a connection and a
// thread of its own. It records what it is asked and lets the test activate shortcuts and offer
// clipboard contents as another program would.
class FakePortal {
public:
    struct Options {
        bool globalShortcuts = true;
        bool remoteDesktop = true;
        // The user refuses the remote-desktop session's start.
        bool refuseRemoteDesktop = false;
        // The user leaves the start's prompt unanswered: it never answers.
        bool leaveRemoteDesktopUnanswered = false;
        // Shortcuts the desktop leaves out of what it grants and lists, though asked to bind them.
        std::vector<std::string> withheldShortcuts;
        // As KDE's portal: binds the shortcuts CreateSession was given, and answers BindShortcuts with none.
        bool bindsOnlyAtCreation = false;
    };

    // Null when the fake cannot take the portal's name on the bus.
    static std::unique_ptr<FakePortal> start(const std::string& address, Options options);
    ~FakePortal();

    // The shortcuts bound last: id and preferred trigger.
    std::map<std::string, std::string> boundShortcuts() const;
    // The shortcuts the last CreateSession was given.
    std::map<std::string, std::string> createdShortcuts() const;
    // The session_handle_token of each CreateSession of the shortcut portal.
    std::vector<std::string> sessionTokens() const;
    int bindCount() const;
    // What the desktop says the shortcut is bound to; by default "Desktop " and the preferred trigger. An
    // empty one is a shortcut listed with no trigger.
    void setTriggerDescription(const std::string& id, const std::string& description);
    void activate(const std::string& id);
    void deactivate(const std::string& id);

    // The keys the remote-desktop keyboard was sent, as "0xffe3 down".
    std::vector<std::string> keys() const;
    // While held, each key is taken (and listed in keys()) but answered only once the hold ends, as a
    // desktop busy with a long text answers late.
    void holdKeys(bool held);
    // While held, a remote-desktop CreateSession is answered only once the hold ends, and nothing after it
    // meanwhile, as a portal whose back end has not come up yet answers for its interfaces but no session.
    void holdSessions(bool held);
    // The restore token each SelectDevices carried; "" for none.
    std::vector<std::string> restoreTokensReceived() const;
    int remoteDesktopStarts() const;
    // What the clipboard held after each of our writes, read back as the focused application pastes it.
    std::vector<std::string> pastedTexts() const;
    // Another program takes the clipboard with this plain text.
    void offerText(const std::string& text);

    // Waits until `done` holds; false after five seconds.
    static bool waitFor(const std::function<bool()>& done);

private:
    FakePortal() = default;
    std::unique_ptr<QDBusConnection> connection_;
    std::string connectionName_;
    QThread thread_;
    FakePortalObject* object_ = nullptr;
};

} // namespace tamsel::testing
