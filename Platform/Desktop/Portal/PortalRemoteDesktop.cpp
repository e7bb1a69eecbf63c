#include "Platform/Desktop/Portal/PortalRemoteDesktop.h"

#include <QDBusObjectPath>

#include <nlohmann/json.hpp>

#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalValues.h"
#include "Platform/Log/Logger.h"

namespace platform {
namespace {

const QString remoteDesktop = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString clipboardInterface = QStringLiteral("org.freedesktop.portal.Clipboard");
constexpr std::uint32_t keyboardDevice = 1;
// Kept until the user revokes it, so that later sessions start without asking.
constexpr std::uint32_t persistUntilRevoked = 2;
constexpr std::uint32_t keysymPressed = 1;
constexpr std::uint32_t keysymReleased = 0;
// A portal answers each key at once; one that has not answered a text's last key in this long has hung.
constexpr int typingTimeoutMilliseconds = 5000;
// How long a dictation waits for a portal that was silent before.
constexpr std::chrono::milliseconds quickQuestion{500};

const Logger& remoteDesktopLogger() {
    static const Logger logger("com.tamselvoice", "paste");
    return logger;
}

} // namespace

struct PortalRemoteDesktop::Subscriptions {
    std::vector<std::unique_ptr<PortalClient::Subscription>> list;
};

PortalRemoteDesktop::PortalRemoteDesktop(std::shared_ptr<PortalClient> client, UserDefaults& defaults,
                                         Clock::Duration silentPause)
    : client_(std::move(client)), defaults_(defaults),
      watch_(client_->bus(), remoteDesktop, ContinuousClock::shared(), silentPause),
      silentPause_(silentPause) {}

PortalRemoteDesktop::~PortalRemoteDesktop() {
    for (std::jthread* thread : {&asking_, &watching_}) {
        if (thread->joinable()) {
            thread->request_stop();
            thread->join();
        }
    }
    std::unique_ptr<Subscriptions> subscriptions;
    QString session;
    {
        std::lock_guard lock(mutex_);
        subscriptions = std::move(subscriptions_);
        session = session_;
    }
    subscriptions.reset();
    if (!session.isEmpty()) {
        client_->bus().call(QDBusMessage::createMethodCall(
                                QString::fromLatin1(PortalClient::service), session,
                                QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
                            QDBus::Block, 1000);
    }
}

void PortalRemoteDesktop::askNow() {
    std::lock_guard start(startMutex_);
    if (answer_ == Answer::notAsked && !asking_.joinable()) {
        asking_ = std::jthread([this](std::stop_token stop) { ensureStarted(false, std::move(stop)); });
    }
}

bool PortalRemoteDesktop::keyboardGranted() {
    ensureStarted(true);
    std::lock_guard lock(mutex_);
    return keyboard_;
}

bool PortalRemoteDesktop::clipboardGranted() {
    ensureStarted(false);
    std::lock_guard lock(mutex_);
    return clipboard_;
}

std::optional<bool> PortalRemoteDesktop::startedSessionSharesClipboard() {
    std::lock_guard lock(mutex_);
    return keyboard_ ? std::optional(clipboard_) : std::nullopt;
}

std::string PortalRemoteDesktop::refusal() {
    switch (answer_.load()) {
    case Answer::refused:
        return refusedText;
    case Answer::unanswered:
        return unansweredText;
    case Answer::notAsked:
    case Answer::asking:
    case Answer::granted:
    case Answer::unavailable:
    case Answer::silent:
        break;
    }
    return {};
}

QString PortalRemoteDesktop::sessionHandle() {
    std::lock_guard lock(mutex_);
    return session_;
}

void PortalRemoteDesktop::setClipboardHandler(ClipboardHandler handler) {
    std::lock_guard lock(mutex_);
    clipboardHandler_ = std::move(handler);
}

QDBusMessage PortalRemoteDesktop::keysymCall(const QString& session, std::uint32_t keysym, bool pressed) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(PortalClient::service), QString::fromLatin1(PortalClient::path), remoteDesktop,
        QStringLiteral("NotifyKeyboardKeysym"));
    message.setArguments({QVariant::fromValue(QDBusObjectPath(session)), QVariantMap(),
                          static_cast<qint32>(keysym), pressed ? keysymPressed : keysymReleased});
    return message;
}

void PortalRemoteDesktop::sendKeysym(std::uint32_t keysym, bool pressed) {
    const QString session = sessionHandle();
    if (session.isEmpty()) {
        return;
    }
    client_->bus().call(keysymCall(session, keysym, pressed), QDBus::Block, typingTimeoutMilliseconds);
}

bool PortalRemoteDesktop::typeKeysyms(const std::vector<std::uint32_t>& keysyms) {
    const QString session = sessionHandle();
    if (session.isEmpty()) {
        return false;
    }
    // The portal handles each call on a thread of its own, so calls in flight together reach the desktop
    // in any order: a key released before it is pressed, a letter before the one it follows, Shift held
    // over the next letter. Each is sent once the one before it is answered, by which time the portal has
    // passed it on.
    for (const std::uint32_t keysym : keysyms) {
        for (const bool pressed : {true, false}) {
            const QDBusMessage reply = client_->bus().call(keysymCall(session, keysym, pressed), QDBus::Block,
                                                           typingTimeoutMilliseconds);
            if (reply.type() != QDBusMessage::ReplyMessage) {
                return false;
            }
        }
    }
    return true;
}

void PortalRemoteDesktop::ensureStarted(bool askAgain, std::stop_token stop) {
    std::lock_guard start(startMutex_);
    const bool retry = askAgain && (answer_ == Answer::refused || answer_ == Answer::unanswered ||
                                    answer_ == Answer::silent);
    if (answer_ != Answer::notAsked && !retry) {
        return;
    }
    const bool briefly = answer_ == Answer::silent;
    answer_ = Answer::asking;
    const Answer answer = startSession(stop, briefly);
    // The app ending is not an answer of the user's.
    answer_ = stop.stop_requested() && answer != Answer::granted ? Answer::notAsked : answer;
    if (answer_ == Answer::silent) {
        watchSilentPortal();
    }
}

void PortalRemoteDesktop::watchSilentPortal() {
    if (watching_.joinable()) {
        return;
    }
    watching_ = std::jthread([this](std::stop_token stop) {
        while (watch_.wait(stop)) {
            {
                std::lock_guard start(startMutex_);
                if (answer_ != Answer::silent) {
                    return;
                }
            }
            // The desktop's prompt, where it shows one, shows now, as at a launch with the portal there.
            ensureStarted(true, stop);
            {
                std::lock_guard start(startMutex_);
                if (answer_ != Answer::silent) {
                    return;
                }
            }
            // The portal answers for its interface but not yet for a session: asked again after a pause,
            // not at once, since each question waits in its back end until it comes up.
            if (!ContinuousClock::shared()->sleepFor(silentPause_, stop)) {
                return;
            }
        }
    });
}

PortalRemoteDesktop::Answer PortalRemoteDesktop::refuse(Answer answer, const char* reason,
                                                        const QString& session) {
    remoteDesktopLogger().notice("remote desktop portal {}: dictation copies instead of pasting",
                                 log::pub(std::string(reason)));
    // A session left behind would hold the next ask's devices.
    if (!session.isEmpty()) {
        client_->bus().call(QDBusMessage::createMethodCall(
                                QString::fromLatin1(PortalClient::service), session,
                                QStringLiteral("org.freedesktop.portal.Session"), QStringLiteral("Close")),
                            QDBus::Block, 1000);
    }
    return answer;
}

PortalRemoteDesktop::Answer PortalRemoteDesktop::startSession(std::stop_token stop, bool briefly) {
    // A portal that has come up answers at once; one still silent is left to the watch, so that a
    // dictation meanwhile is copied at once rather than after the portal's whole timeout.
    const std::chrono::milliseconds patience = briefly ? quickQuestion : PortalClient::callPatience;
    switch (watch_.ask(patience)) {
    case PortalInterfaceWatch::Answer::has:
        break;
    case PortalInterfaceWatch::Answer::lacks:
        return refuse(Answer::unavailable, "missing");
    case PortalInterfaceWatch::Answer::silent:
        return refuse(Answer::silent, "not answering yet (asked again until it answers)");
    }
    // KDE's portal answers for its interface before its back end is up, which answers the session.
    const std::optional<PortalResponse> created =
        client_->request(remoteDesktop, QStringLiteral("CreateSession"), {},
                         {{QStringLiteral("session_handle_token"), client_->token()}}, stop, patience);
    if (created && created->code == PortalResponse::noReply) {
        return refuse(Answer::silent, "not answering a session yet (asked again until it answers)");
    }
    if (!created || !created->granted()) {
        return refuse(Answer::refused, "refused the session");
    }
    const QString session = portalSessionHandle(created->results);
    const QVariant handle = QVariant::fromValue(QDBusObjectPath(session));

    QVariantMap devices{{QStringLiteral("types"), keyboardDevice},
                        {QStringLiteral("persist_mode"), persistUntilRevoked}};
    if (const std::optional<std::string> token = defaults_.string(restoreTokenKey)) {
        devices.insert(QStringLiteral("restore_token"), QString::fromStdString(*token));
    }
    const std::optional<PortalResponse> selected =
        client_->request(remoteDesktop, QStringLiteral("SelectDevices"), {handle}, devices, stop);
    if (!selected || !selected->granted()) {
        return refuse(selected && selected->code == PortalResponse::unanswered ? Answer::unanswered
                                                                               : Answer::refused,
                      "refused the keyboard", session);
    }

    // The clipboard is asked for before the start, and its signals come from the start on.
    auto subscriptions = std::make_unique<Subscriptions>();
    for (const QString& member :
         {QStringLiteral("SelectionOwnerChanged"), QStringLiteral("SelectionTransfer")}) {
        subscriptions->list.push_back(client_->subscribe(
            clipboardInterface, member, [this, member, session](const QDBusMessage& message) {
                ClipboardHandler handler;
                {
                    std::lock_guard lock(mutex_);
                    handler = clipboardHandler_;
                }
                const QVariantList values = message.arguments();
                if (handler && !values.isEmpty() &&
                    values.first().value<QDBusObjectPath>().path() == session) {
                    handler(member, message);
                }
            }));
    }
    const bool clipboardRequested =
        client_->call(clipboardInterface, QStringLiteral("RequestClipboard"), {handle, QVariantMap()})
            .has_value();
    {
        std::lock_guard lock(mutex_);
        session_ = session;
        subscriptions_ = std::move(subscriptions);
    }

    const std::optional<PortalResponse> started =
        client_->request(remoteDesktop, QStringLiteral("Start"), {handle, QString()}, {}, stop);
    if (!started || !started->granted()) {
        {
            std::lock_guard lock(mutex_);
            session_.clear();
            subscriptions_.reset();
        }
        if (started && started->code == PortalResponse::unanswered) {
            return refuse(Answer::unanswered, "left its prompt unanswered", session);
        }
        return refuse(Answer::refused, "refused", session);
    }
    const QString token = started->results.value(QStringLiteral("restore_token")).toString();
    if (!token.isEmpty()) {
        defaults_.set(restoreTokenKey, token.toStdString());
    }
    const std::uint32_t granted = started->results.value(QStringLiteral("devices")).toUInt();
    bool keyboard = false;
    bool shared = false;
    {
        std::lock_guard lock(mutex_);
        keyboard = keyboard_ = (granted & keyboardDevice) != 0;
        clipboard_ =
            clipboardRequested && started->results.value(QStringLiteral("clipboard_enabled")).toBool();
        shared = clipboard_;
    }
    if (!keyboard) {
        return refuse(Answer::refused, "gave no keyboard");
    }
    remoteDesktopLogger().notice(
        "remote desktop portal started its session: dictation types through it ({})",
        log::pub(std::string(shared ? "its clipboard shared" : "its clipboard not shared")));
    return Answer::granted;
}

} // namespace platform
