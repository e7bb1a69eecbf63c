#include "Platform/Desktop/Portal/PortalKeyTap.h"

#include <QDBusObjectPath>

#include <algorithm>
#include <nlohmann/json.hpp>

#include "Platform/Desktop/Portal/KdeShortcutDaemon.h"
#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalKeysyms.h"
#include "Platform/Desktop/Portal/PortalShortcutList.h"
#include "Platform/Desktop/Portal/PortalValues.h"
#include "Platform/Desktop/Shared/DBusReplyShape.h"
#include "Platform/Foundation/UUID.h"

namespace platform {
namespace {

const QString globalShortcuts = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");

PortalShortcutList requestedShortcuts(const std::vector<ShortcutBinding>& bindings) {
    PortalShortcutList list;
    for (const ShortcutBinding& binding : bindings) {
        QVariantMap properties{{QStringLiteral("description"), QString::fromStdString(binding.description)}};
        const std::string trigger = binding.modifierKey ? std::string(PortalKeyTap::loneModifierTrigger)
                                                        : PortalKeysyms::trigger(binding.chord);
        if (!trigger.empty()) {
            properties.insert(QStringLiteral("preferred_trigger"), QString::fromStdString(trigger));
        }
        list.append({QString::fromStdString(binding.id), properties});
    }
    return list;
}

// The bound shortcuts of an answer's "shortcuts", by id, with the desktop's words for their triggers; one
// the desktop gives no trigger is not bound. Nullopt when the answer has no such list.
std::optional<std::map<std::string, std::string>>
grantedTriggers(const std::optional<PortalResponse>& answer) {
    if (!answer || !answer->granted() || !answer->results.contains(QStringLiteral("shortcuts"))) {
        return std::nullopt;
    }
    const QVariant shortcuts = answer->results.value(QStringLiteral("shortcuts"));
    if (!DBusReplyShape::is(shortcuts, "a(sa{sv})", "The shortcut portal's list of shortcuts")) {
        return std::nullopt;
    }
    PortalShortcutList list;
    shortcuts.value<QDBusArgument>() >> list;
    std::map<std::string, std::string> triggers;
    for (const PortalShortcutEntry& entry : list) {
        const QString trigger = entry.properties.value(QStringLiteral("trigger_description")).toString();
        if (!trigger.trimmed().isEmpty()) {
            triggers[entry.id.toStdString()] = trigger.toStdString();
        }
    }
    return triggers;
}

// A token the portal takes as the last element of an object path.
bool validSessionToken(const std::string& token) {
    return !token.empty() && token.size() <= 64 && std::ranges::all_of(token, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// Where KDE's shortcut daemon runs, what it holds for each shortcut replaces what the portal answered; a
// shortcut it holds no key for is not bound. Others' portals bind the keys they answer with.
void keepHeldKeys(std::map<std::string, std::string>& triggers, const QString& component,
                  QDBusConnection bus) {
    KdeShortcutDaemon daemon(std::move(bus));
    for (auto trigger = triggers.begin(); trigger != triggers.end();) {
        const std::optional<std::string> held =
            daemon.keys(component, QString::fromStdString(trigger->first));
        if (held && held->empty()) {
            trigger = triggers.erase(trigger);
            continue;
        }
        if (held) {
            trigger->second = *held;
        }
        ++trigger;
    }
}

} // namespace

// One bound session of the portal and the signals of its shortcuts; closed when it goes.
class PortalKeyTap::Session {
public:
    Session(PortalClient& client, QString handle) : client_(client), handle_(std::move(handle)) {}
    ~Session() {
        subscriptions.clear();
        client_.bus().call(QDBusMessage::createMethodCall(QString::fromLatin1(PortalClient::service), handle_,
                                                          QStringLiteral("org.freedesktop.portal.Session"),
                                                          QStringLiteral("Close")),
                           QDBus::Block, 1000);
    }

    std::vector<std::unique_ptr<PortalClient::Subscription>> subscriptions;

private:
    PortalClient& client_;
    QString handle_;
};

PortalKeyTap::PortalKeyTap(std::shared_ptr<PortalClient> client, Bindings bindings, UserDefaults& defaults)
    : client_(std::move(client)), bindings_(std::move(bindings)), defaults_(defaults) {
    registerPortalShortcutList();
}

QString PortalKeyTap::sessionToken() {
    const std::optional<std::string> kept = defaults_.string(sessionTokenKey);
    if (kept && validSessionToken(*kept)) {
        return QString::fromStdString(*kept);
    }
    std::string made = "tamsel_" + UUID::random().uuidString();
    std::erase(made, '-');
    try {
        defaults_.set(sessionTokenKey, made);
    } catch (const std::exception& error) {
        // The session still starts; the next launch is a stranger to the desktop.
        logger_.error("hotkey session token not kept: {}", log::pub(error.what()));
    }
    return QString::fromStdString(made);
}

PortalKeyTap::~PortalKeyTap() {
    stop();
}

bool PortalKeyTap::start(Handler, ShortcutHandler shortcuts) {
    std::lock_guard lifecycle(lifecycleMutex_);
    return startSession(std::move(shortcuts));
}

bool PortalKeyTap::startSession(ShortcutHandler shortcuts) {
    if (session_) {
        return true;
    }
    const std::vector<ShortcutBinding> bindings = bindings_();
    const QVariant requested = QVariant::fromValue(requestedShortcuts(bindings));
    const QString token = sessionToken();
    const std::optional<PortalResponse> created = client_->request(
        globalShortcuts, QStringLiteral("CreateSession"), {},
        {{QStringLiteral("session_handle_token"), token}, {QStringLiteral("shortcuts"), requested}});
    if (!created || !created->granted()) {
        return false;
    }
    const QString handle = portalSessionHandle(created->results);
    auto session = std::make_unique<Session>(*client_, handle);
    for (const bool activated : {true, false}) {
        session->subscriptions.push_back(client_->subscribe(
            globalShortcuts, activated ? QStringLiteral("Activated") : QStringLiteral("Deactivated"),
            [this, activated](const QDBusMessage& message) {
                const QVariantList values = message.arguments();
                if (DBusReplyShape::starts(message, "os", "The shortcut portal's signal")) {
                    deliver(values.at(0).value<QDBusObjectPath>().path(), values.at(1).toString(), activated);
                }
            }));
    }
    session->subscriptions.push_back(client_->subscribe(
        QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Closed"),
        [this](const QDBusMessage&) {
            std::lock_guard lock(mutex_);
            valid_ = false;
        },
        handle));

    const std::optional<PortalResponse> bound =
        client_->request(globalShortcuts, QStringLiteral("BindShortcuts"),
                         {QVariant::fromValue(QDBusObjectPath(handle)), requested, QString()}, {});
    if (!bound || !bound->granted()) {
        return false;
    }
    // The desktop may have changed the bindings since it answered; what it lists now is what holds. A
    // desktop that binds only what the session was created with (KDE) answers BindShortcuts with none.
    const std::optional<PortalResponse> listed = client_->request(
        globalShortcuts, QStringLiteral("ListShortcuts"), {QVariant::fromValue(QDBusObjectPath(handle))}, {});
    std::optional<std::map<std::string, std::string>> granted = grantedTriggers(listed);
    for (const std::optional<PortalResponse>* answer : {&bound, &created}) {
        if (!granted || granted->empty()) {
            granted = grantedTriggers(*answer);
        }
    }
    // A shortcut the desktop left out of its grant is not bound, whatever the answer's code said.
    std::map<std::string, std::string> triggers = granted.value_or(std::map<std::string, std::string>{});
    keepHeldKeys(triggers, token, client_->bus());
    std::vector<ShortcutBinding> grantedBindings;
    for (const ShortcutBinding& binding : bindings) {
        if (const auto trigger = triggers.find(binding.id); trigger != triggers.end()) {
            grantedBindings.push_back(binding);
            logger_.notice("hotkey shortcut {} bound by the desktop to {}", log::pub(binding.id),
                           log::pub(trigger->second));
        } else {
            logger_.error("hotkey shortcut {} was not bound by the desktop", log::pub(binding.id));
        }
    }
    if (grantedBindings.empty() && !bindings.empty()) {
        return false;
    }
    {
        std::lock_guard lock(mutex_);
        shortcuts_ = std::move(shortcuts);
        sessionHandle_ = handle;
        requested_ = bindings;
        bound_ = std::move(grantedBindings);
        triggers_ = std::move(triggers);
        valid_ = true;
    }
    session_ = std::move(session);
    return true;
}

void PortalKeyTap::stop() {
    std::lock_guard lifecycle(lifecycleMutex_);
    stopSession();
}

void PortalKeyTap::stopSession() {
    session_.reset();
    {
        std::lock_guard lock(mutex_);
        valid_ = false;
        sessionHandle_.clear();
    }
    // A delivery that took the handler before the session went ends before the handler does.
    std::lock_guard running(handlerMutex_);
    std::lock_guard lock(mutex_);
    shortcuts_ = nullptr;
}

bool PortalKeyTap::isValid() const {
    std::lock_guard lock(mutex_);
    return valid_;
}

void PortalKeyTap::swallow(SwallowedKeys) {}

void PortalKeyTap::bindingsChanged() {
    rebinds_.async([this] { rebind(); });
}

std::map<std::string, std::string> PortalKeyTap::triggers() const {
    std::lock_guard lock(mutex_);
    return triggers_;
}

void PortalKeyTap::waitUntilBound() {
    rebinds_.sync([] {});
}

void PortalKeyTap::rebind() {
    // Under the lifecycle lock, so that a stop() meanwhile is never undone.
    std::lock_guard lifecycle(lifecycleMutex_);
    ShortcutHandler shortcuts;
    {
        std::lock_guard lock(mutex_);
        if (!valid_ || requested_ == bindings_()) {
            return;
        }
        shortcuts = shortcuts_;
    }
    // A session binds its shortcuts once: new shortcuts take a new session.
    stopSession();
    startSession(std::move(shortcuts));
}

void PortalKeyTap::deliver(const QString& sessionHandle, const QString& id, bool activated) {
    std::lock_guard running(handlerMutex_);
    const std::string shortcut = id.toStdString();
    ShortcutHandler shortcuts;
    {
        std::lock_guard lock(mutex_);
        if (!shortcuts_ || sessionHandle != sessionHandle_ ||
            std::ranges::find(bound_, shortcut, &ShortcutBinding::id) == bound_.end()) {
            return;
        }
        shortcuts = shortcuts_;
    }
    shortcuts(shortcut, activated);
}

} // namespace platform
