#pragma once

#include <QDBusMessage>
#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/Portal/PortalInterfaceWatch.h"
#include "Platform/Foundation/UserDefaults.h"

namespace platform {

class PortalClient;

// One session of the desktop's remote-desktop portal with the keyboard and the clipboard, which a Wayland
// session offers in place of synthetic X11 keys and a shared clipboard. It is asked for at the app's
// launch (or on first use), with one permission prompt; the restore token the desktop gives is kept in the
// user defaults and sent on later starts, so that the desktop need not ask again. A refusal or a prompt
// left unanswered is logged, and the keyboard asks again at its next use. A portal that does not answer
// yet (a session's first minute) is asked again in the background until it does, and the session is
// asked for then; one that answered without the interface is never asked again. Thread-safe.
class PortalRemoteDesktop {
public:
    // The setting that keeps the restore token.
    static constexpr const char* restoreTokenKey = "portal.remoteDesktop.restoreToken";

    // How long a portal that does not answer yet is left between two questions.
    static constexpr std::chrono::seconds silentPortalPause{5};

    explicit PortalRemoteDesktop(std::shared_ptr<PortalClient> client,
                                 UserDefaults& defaults = UserDefaults::standard(),
                                 Clock::Duration silentPause = silentPortalPause);
    ~PortalRemoteDesktop();
    PortalRemoteDesktop(const PortalRemoteDesktop&) = delete;
    PortalRemoteDesktop& operator=(const PortalRemoteDesktop&) = delete;

    // Asks for the session on a thread of its own, so that the desktop's prompt shows now, where the user
    // expects it, rather than at the first dictation.
    void askNow();
    // Starts the session unless it runs, asking again after a refusal, an unanswered prompt or a portal
    // that did not answer; whether it may type.
    bool keyboardGranted();
    // Starts the session unless it was asked for already; whether it shares the clipboard.
    bool clipboardGranted();
    // Whether the session that gave a keyboard shares the clipboard; nullopt while none has. Never asks.
    std::optional<bool> startedSessionSharesClipboard();
    // For the user, what became of the last prompt where it left no keyboard: refused or unanswered, and
    // that the next dictation asks again; empty otherwise, and while a prompt shows. It does not wait for
    // the prompt, so that a window may ask it while the prompt shows.
    std::string refusal();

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

    // The pill's texts for a prompt that left no keyboard.
    static constexpr const char* refusedText =
        "Typing into other apps was not allowed in the desktop's Remote desktop dialog. It asks again at "
        "your next dictation.";
    static constexpr const char* unansweredText =
        "The desktop's Remote desktop dialog went unanswered. It asks again at your next dictation.";

private:
    // What became of the last ask.
    // `asking`: a prompt shows; `silent`: the portal did not answer, or nothing held its name yet;
    // `unavailable`: it answered without the interface.
    enum class Answer { notAsked, asking, granted, refused, unanswered, unavailable, silent };

    static QDBusMessage keysymCall(const QString& session, std::uint32_t keysym, bool pressed);
    void ensureStarted(bool askAgain, std::stop_token stop = {});
    // Asks the portal again in the background until it answers, then for the session; with startMutex_.
    void watchSilentPortal();
    // `briefly`: a dictation asks a portal that was silent, which the watch in the background waits for.
    Answer startSession(std::stop_token stop, bool briefly);
    Answer refuse(Answer answer, const char* reason, const QString& session = {});

    const std::shared_ptr<PortalClient> client_;
    UserDefaults& defaults_;
    PortalInterfaceWatch watch_;
    const Clock::Duration silentPause_;

    std::mutex startMutex_;
    // Written under startMutex_; read without it.
    std::atomic<Answer> answer_ = Answer::notAsked;

    std::mutex mutex_;
    QString session_;
    bool keyboard_ = false;
    bool clipboard_ = false;
    ClipboardHandler clipboardHandler_;
    struct Subscriptions;
    std::unique_ptr<Subscriptions> subscriptions_;
    // Last: stopped and joined before the rest goes.
    std::jthread asking_;
    std::jthread watching_;
};

} // namespace platform
