#pragma once

#include <QDBusMessage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "Platform/Foundation/UserDefaults.h"

namespace platform {

class PortalClient;

// One session of the desktop's remote-desktop portal with the keyboard and the clipboard, which a Wayland
// session offers in place of synthetic X11 keys and a shared clipboard. It starts on first use, with one
// permission prompt; the restore token the desktop gives is kept in the user defaults and sent on later
// starts, so that the desktop need not ask again. A missing portal or a refusal is logged once, and the
// session is not asked for again. Thread-safe.
class PortalRemoteDesktop {
public:
    // The setting that keeps the restore token.
    static constexpr const char* restoreTokenKey = "portal.remoteDesktop.restoreToken";

    explicit PortalRemoteDesktop(std::shared_ptr<PortalClient> client,
                                 UserDefaults& defaults = UserDefaults::standard());
    ~PortalRemoteDesktop();
    PortalRemoteDesktop(const PortalRemoteDesktop&) = delete;
    PortalRemoteDesktop& operator=(const PortalRemoteDesktop&) = delete;

    // Starts the session unless it ran or was refused; whether it may type.
    bool keyboardGranted();
    // Starts the session unless it ran or was refused; whether it shares the clipboard.
    bool clipboardGranted();

    // Presses or releases the key of a keysym.
    void sendKeysym(std::uint32_t keysym, bool pressed);
    // Presses and releases the key of each keysym in turn, each once the portal has answered the one
    // before. Returns once the portal has taken them all; false when it failed to take one.
    bool typeKeysyms(const std::vector<std::uint32_t>& keysyms);

    PortalClient& client() { return *client_; }
    // The running session's handle; empty before it starts or after a refusal.
    QString sessionHandle();

    // Receives the clipboard's signals of this session on the client's thread from the session's start on.
    using ClipboardHandler = std::function<void(const QString& member, const QDBusMessage& message)>;
    void setClipboardHandler(ClipboardHandler handler);

private:
    void ensureStarted();
    bool startSession();
    void refuse(const char* reason);

    const std::shared_ptr<PortalClient> client_;
    UserDefaults& defaults_;

    std::mutex startMutex_;
    bool tried_ = false;

    std::mutex mutex_;
    QString session_;
    bool keyboard_ = false;
    bool clipboard_ = false;
    ClipboardHandler clipboardHandler_;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> subscriptions_;
};

} // namespace platform
