#pragma once

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Platform/Concurrency/SerialQueue.h"
#include "Platform/Input/KeyTap.h"
#include "Platform/Input/ShortcutBinding.h"
#include "Platform/Log/Logger.h"

namespace platform {

class PortalClient;

// The key tap of a Wayland session, through the desktop's shortcut portal (GlobalShortcuts). The desktop
// owns the bindings: the tap asks for its shortcuts with their chords as preferred triggers, and reports
// each shortcut's activation and deactivation as its key's press and release (a modifier key's flags
// changing). It sees no other key, so nothing else is reported, and it cannot keep any key from the
// focused application: swallow() only tells it to ask again when the shortcuts changed.
class PortalKeyTap final : public KeyTap {
public:
    using Bindings = std::function<std::vector<ShortcutBinding>()>;

    PortalKeyTap(std::shared_ptr<PortalClient> client, Bindings bindings);
    ~PortalKeyTap() override;

    // False when the portal is missing or refuses the session or its shortcuts, or grants none of them. A
    // shortcut left out of the grant is logged and never reported.
    bool start(Handler handler) override;
    void stop() override;
    bool isValid() const override;
    bool isEnabled() const override;
    void enable() override;
    void swallow(SwallowedKeys keys) override;

    // What the desktop bound each shortcut to, in its own words, by id; an unbound shortcut is missing.
    std::map<std::string, std::string> triggers() const;
    // Waits until the shortcuts asked for last are bound; for tests.
    void waitUntilBound();

private:
    class Session;
    void deliver(const QString& sessionHandle, const QString& id, bool activated);
    void rebind();
    // Call with lifecycleMutex_ held.
    bool startSession(Handler handler);
    void stopSession();

    const std::shared_ptr<PortalClient> client_;
    const Bindings bindings_;

    // Serialises start, stop and rebinds.
    std::mutex lifecycleMutex_;
    std::unique_ptr<Session> session_;

    mutable std::mutex mutex_;
    Handler handler_;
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
