#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Input/KeyTap.h"
#include "Platform/Input/ShortcutBinding.h"
#include "Platform/Log/Logger.h"

namespace platform {

class PortalClient;

// The key tap of a Wayland session, through the desktop's shortcut portal (GlobalShortcuts). The desktop
// owns the bindings: the tap asks for its shortcuts with their chords as preferred triggers, both when it
// creates its session (where KDE's portal takes them) and in BindShortcuts (where the others do), and
// reports each shortcut's activation and deactivation by its id, as the desktop tells them, whatever keys
// the desktop bound it to. A modifier key on its own is asked for as `loneModifierTrigger`: the portal's
// trigger syntax has no side of a modifier, so a desktop binds Control_R as every Ctrl press, the paste's
// included. The session's token is kept in the defaults, so that the desktop recognises the app at its
// next launch and keeps its binding and the user's own choice of keys. It sees no key, so no key event is
// reported, and it cannot keep any key from the focused application.
class PortalKeyTap final : public KeyTap {
public:
    using Bindings = std::function<std::vector<ShortcutBinding>()>;

    PortalKeyTap(std::shared_ptr<PortalClient> client, Bindings bindings,
                 UserDefaults& defaults = UserDefaults::standard());
    ~PortalKeyTap() override;

    // False when the portal is missing or refuses the session or its shortcuts, or grants none of them. A
    // shortcut left out of the grant, or granted with no trigger, is not bound: it is logged and never
    // reported. What the desktop bound each shortcut to is logged: on KDE what its shortcut daemon holds,
    // which may be nothing where the portal answered with the keys asked for.
    bool start(Handler keys, ShortcutHandler shortcuts) override;
    void stop() override;
    bool isValid() const override;
    // Does nothing: the desktop, not this process, sees the keys.
    void swallow(SwallowedKeys keys) override;
    // Binds the shortcuts anew where they differ from those asked for last, off the caller's thread.
    void bindingsChanged() override;

    // What the desktop bound each shortcut to, in its own words, by id; an unbound shortcut is missing.
    std::map<std::string, std::string> triggers() const;

    // What a modifier key on its own is asked for instead.
    static constexpr const char* loneModifierTrigger = "CTRL+ALT+d";
    // The defaults key of the session's token.
    static constexpr std::string_view sessionTokenKey = "globalShortcutsSessionToken";
    // Waits until the shortcuts asked for last are bound; for tests.
    void waitUntilBound();

private:
    class Session;
    void deliver(const QString& sessionHandle, const QString& id, bool activated);
    void rebind();
    // Call with lifecycleMutex_ held.
    bool startSession(ShortcutHandler shortcuts);
    void stopSession();

    // The kept token, made and stored at the first start.
    QString sessionToken();

    const std::shared_ptr<PortalClient> client_;
    const Bindings bindings_;
    UserDefaults& defaults_;

    // Serialises start, stop and rebinds.
    std::mutex lifecycleMutex_;
    std::unique_ptr<Session> session_;

    mutable std::mutex mutex_;
    ShortcutHandler shortcuts_;
    QString sessionHandle_;
    // The shortcuts asked for, and those of them the desktop granted.
    std::vector<ShortcutBinding> requested_;
    std::vector<ShortcutBinding> bound_;
    std::map<std::string, std::string> triggers_;
    bool valid_ = false;

    // Held while the handler runs, so that stop() can wait for it.
    std::mutex handlerMutex_;
    SerialQueue rebinds_;
    const Logger logger_{"com.tamselvoice", "hotkey"};
};

} // namespace platform
