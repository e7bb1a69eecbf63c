/*
 * Plays the desktop portal over D-Bus for tests. FakePortal owns a connection, a thread and a
 * FakePortalObject living on that thread, which takes each method call, records it and answers
 * with a reply and, for requests, a Response signal. Tests read the records under the object's
 * mutex, while signals they ask for are queued to the fake's thread and waited for. Two hold flags
 * make a handler wait on that thread, which stalls every message behind it, so the destructor
 * lifts both before it asks the thread for anything.
 */
#include "tests/Desktop/Portal/FakePortal.h"

#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QDBusVariant>
#include <QDBusVirtualObject>

#include <QDBusArgument>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <fmt/format.h>
#include <thread>
#include <unistd.h>

#include "Platform/Desktop/Portal/PortalShortcutList.h"
#include "Platform/Desktop/Portal/PortalValues.h"
#include "Platform/Input/Pasteboard.h"

namespace tamsel::testing {

using namespace std::chrono_literals;

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString shortcutsInterface = QStringLiteral("org.freedesktop.portal.GlobalShortcuts");
const QString remoteInterface = QStringLiteral("org.freedesktop.portal.RemoteDesktop");
const QString clipboardInterface = QStringLiteral("org.freedesktop.portal.Clipboard");
// The one format the fake announces for its own text, and the one that makes it paste what a
// client offers.
const QString textType = QString::fromLatin1(platform::Pasteboard::plainTextType);

// Turns the caller's unique bus name into a path element: ":1.42" loses its colon and becomes
// "1_42". Clients work out the same path beforehand to listen for the Response.
QString senderPart(const QDBusMessage& message) {
    QString sender = message.service();
    return sender.remove(0, 1).replace(QLatin1Char('.'), QLatin1Char('_'));
}

// Reads until end of file, which comes only once every copy of the write end is closed; until then
// it blocks. A read error ends the loop too and returns what was gathered so far.
std::string readPipe(int descriptor) {
    std::string data;
    char buffer[4096];
    ssize_t count = 0;
    while ((count = ::read(descriptor, buffer, sizeof buffer)) > 0) {
        data.append(buffer, static_cast<std::size_t>(count));
    }
    return data;
}

} // namespace

// Receives the calls for the portal's path and those below it. The handlers run on the fake's
// thread, one at a time; the fields shared with the tests are guarded by `mutex`.
class FakePortalObject final : public QDBusVirtualObject {
public:
    FakePortalObject(QDBusConnection connection, FakePortal::Options options)
        : connection_(std::move(connection)), options_(options) {}

    QString introspect(const QString&) const override { return {}; }

    // Returning true means the message was answered here; false leaves it to Qt to answer with an
    // error. The property and Close checks come first because they do not depend on the interface
    // handlers.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection&) override {
        const QString interface = message.interface();
        const QString member = message.member();
        if (interface == QStringLiteral("org.freedesktop.DBus.Properties") &&
            member == QStringLiteral("Get")) {
            // The first argument of Get names the interface being asked about. The property's own
            // name is not looked at: an offered interface answers 1 to whatever is read.
            const QString asked = message.arguments().value(0).toString();
            const bool offered =
                (asked == shortcutsInterface && options_.globalShortcuts) ||
                ((asked == remoteInterface || asked == clipboardInterface) && options_.remoteDesktop);
            // This is how a client finds an interface missing: with globalShortcuts false, a Get
            // for GlobalShortcuts ends in this error while RemoteDesktop may still answer 1.
            if (!offered) {
                return reply(
                    message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
                                             QStringLiteral("no such interface")));
            }
            return reply(message.createReply(QVariant::fromValue(QDBusVariant(static_cast<quint32>(1)))));
        }
        // Accepted on any interface. The recorded session paths stay as they were, so a closed
        // session is still the one later signals name.
        if (member == QStringLiteral("Close")) {
            return reply(message.createReply());
        }
        if (interface == shortcutsInterface && options_.globalShortcuts) {
            return shortcuts(message);
        }
        // One option switches both interfaces, as the clipboard here works on the remote-desktop
        // session.
        if ((interface == remoteInterface || interface == clipboardInterface) && options_.remoteDesktop) {
            return interface == remoteInterface ? remote(message) : clipboard(message);
        }
        return false;
    }

    // Sent on the fake's thread.
    void emitSignal(const QString& interface, const QString& name, const QVariantList& arguments,
                    const QString& path = portalPath) {
        QDBusMessage signal = QDBusMessage::createSignal(path, interface, name);
        signal.setArguments(arguments);
        connection_.send(signal);
    }

    // Guards the records and flags below, which handlers write on the fake's thread and tests read
    // or set from their own.
    mutable std::mutex mutex;
    // Id to preferred trigger, withheld shortcuts included; grantedList() does the filtering.
    std::map<std::string, std::string> bound;
    std::map<std::string, std::string> created;
    std::vector<std::string> sessionTokens;
    std::map<std::string, std::string> descriptions;
    int bindCount = 0;
    QString shortcutsSession;
    QString remoteSession;
    std::vector<std::string> keys;
    bool keysHeld = false;
    std::condition_variable keysReleased;
    bool sessionsHeld = false;
    std::condition_variable sessionsReleased;
    std::vector<std::string> restoreTokens;
    int starts = 0;
    std::vector<std::string> pasted;
    // The starting text lets the first Start announce a clipboard that already holds something.
    std::string clipboardText = "before";

private:
    bool reply(const QDBusMessage& answer) { return connection_.send(answer); }

    // Answers a request at once: its handle, then its Response.
    bool answerRequest(const QDBusMessage& message, std::uint32_t code, const QVariantMap& results) {
        // The options map is the last argument of every request handled here, so a request must
        // carry at least one argument.
        const QVariantMap options = platform::portalMap(message.arguments().last());
        // The caller's name and token make the handle: sender ":1.42" with token "t1" gives
        // ".../request/1_42/t1".
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2")
                .arg(senderPart(message), options.value(QStringLiteral("handle_token")).toString());
        // The handle goes out before the Response, so the caller knows the path by the time the
        // signal arrives. Code 0 stands for success and 1 for a request the user cancelled.
        reply(message.createReply(QVariant::fromValue(QDBusObjectPath(path))));
        emitSignal(QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"),
                   {code, results}, path);
        return true;
    }

    // Builds the session path like a request path, but from session_handle_token. Two sessions
    // from one caller with the same token get the same path.
    QString newSession(const QDBusMessage& message) {
        const QVariantMap options = platform::portalMap(message.arguments().last());
        return QStringLiteral("/org/freedesktop/portal/desktop/session/%1/%2")
            .arg(senderPart(message), options.value(QStringLiteral("session_handle_token")).toString());
    }

    static std::map<std::string, std::string> preferredTriggers(const QVariant& shortcuts) {
        platform::PortalShortcutList list;
        // An argument that did not arrive as a marshalled D-Bus value leaves the list empty, so a
        // missing shortcut list yields no triggers.
        if (shortcuts.canConvert<QDBusArgument>()) {
            shortcuts.value<QDBusArgument>() >> list;
        }
        std::map<std::string, std::string> triggers;
        // An entry without preferred_trigger is kept with an empty trigger, and a repeated id
        // keeps its last one.
        for (const platform::PortalShortcutEntry& entry : list) {
            triggers[entry.id.toStdString()] =
                entry.properties.value(QStringLiteral("preferred_trigger")).toString().toStdString();
        }
        return triggers;
    }

    // Takes the mutex itself, and it is not recursive, so callers must have released it first.
    platform::PortalShortcutList grantedList() {
        platform::PortalShortcutList list;
        std::lock_guard lock(mutex);
        for (const auto& [id, trigger] : bound) {
            // A withheld shortcut stays in `bound` and is left out of the answer only, so a test
            // can see that it was asked for and not granted.
            if (std::ranges::find(options_.withheldShortcuts, id) != options_.withheldShortcuts.end()) {
                continue;
            }
            const auto described = descriptions.find(id);
            // A description set by the test wins even when empty. Otherwise a preferred trigger
            // "CTRL+d" is described as "Desktop CTRL+d".
            const std::string text =
                described != descriptions.end() ? described->second : "Desktop " + trigger;
            list.append({QString::fromStdString(id),
                         {{QStringLiteral("trigger_description"), QString::fromStdString(text)}}});
        }
        return list;
    }

    bool shortcuts(const QDBusMessage& message) {
        const QString member = message.member();
        if (member == QStringLiteral("CreateSession")) {
            const QString session = newSession(message);
            const QVariantMap options = platform::portalMap(message.arguments().last());
            {
                // The records are complete before the answer is sent, so a test that has seen the
                // session come up also finds them filled in.
                std::lock_guard lock(mutex);
                shortcutsSession = session;
                created = preferredTriggers(options.value(QStringLiteral("shortcuts")));
                sessionTokens.push_back(
                    options.value(QStringLiteral("session_handle_token")).toString().toStdString());
                // In this mode the shortcuts passed at creation are what counts, and BindShortcuts
                // below leaves `bound` alone.
                if (options_.bindsOnlyAtCreation) {
                    bound = created;
                }
            }
            // The handle is sent as an object path here, while the remote-desktop session below
            // sends it as a plain string.
            return answerRequest(
                message, 0,
                {{QStringLiteral("session_handle"), QVariant::fromValue(QDBusObjectPath(session))}});
        }
        if (member == QStringLiteral("BindShortcuts")) {
            {
                // Scoped so that the lock is gone before grantedList() takes it again. Each call
                // replaces the whole set, and it is counted even when it binds nothing.
                std::lock_guard lock(mutex);
                if (!options_.bindsOnlyAtCreation) {
                    bound = preferredTriggers(message.arguments().value(1));
                }
                ++bindCount;
            }
            // With bindsOnlyAtCreation the answer succeeds with an empty list, so a client has to
            // call ListShortcuts to learn what was granted.
            const platform::PortalShortcutList granted =
                options_.bindsOnlyAtCreation ? platform::PortalShortcutList() : grantedList();
            return answerRequest(message, 0, {{QStringLiteral("shortcuts"), QVariant::fromValue(granted)}});
        }
        if (member == QStringLiteral("ListShortcuts")) {
            return answerRequest(message, 0,
                                 {{QStringLiteral("shortcuts"), QVariant::fromValue(grantedList())}});
        }
        return false;
    }

    bool remote(const QDBusMessage& message) {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (member == QStringLiteral("CreateSession")) {
            {
                std::unique_lock lock(mutex);
                // Waiting lets go of the mutex, so tests can still read the records and end the
                // hold, but it keeps the fake's thread busy: calls such as activate() and
                // offerText() do not return until the hold ends.
                sessionsReleased.wait(lock, [this] { return !sessionsHeld; });
            }
            const QString session = newSession(message);
            {
                std::lock_guard lock(mutex);
                remoteSession = session;
            }
            return answerRequest(message, 0, {{QStringLiteral("session_handle"), session}});
        }
        if (member == QStringLiteral("SelectDevices")) {
            const QVariantMap options = platform::portalMap(arguments.last());
            std::lock_guard lock(mutex);
            // A missing token is recorded as "", so the list has one entry for each SelectDevices
            // call.
            restoreTokens.push_back(options.value(QStringLiteral("restore_token")).toString().toStdString());
            return answerRequest(message, 0, {});
        }
        if (member == QStringLiteral("Start")) {
            std::string text;
            QString session;
            int start = 0;
            {
                // The start is counted before the options are looked at, so refused and unanswered
                // starts count too.
                std::lock_guard lock(mutex);
                start = ++starts;
                text = clipboardText;
                session = remoteSession;
            }
            // A refusal is a Response with code 1 and no results, and nothing is announced about
            // the clipboard.
            if (options_.refuseRemoteDesktop) {
                return answerRequest(message, 1, {});
            }
            // The caller gets a handle, but no Response follows.
            if (options_.leaveRemoteDesktopUnanswered) {
                reply(
                    message.createReply(QVariant::fromValue(QDBusObjectPath(QStringLiteral("/unanswered")))));
                return true;
            }
            // What the clipboard holds is announced before the start's answer, as a desktop does.
            emitSignal(clipboardInterface, QStringLiteral("SelectionOwnerChanged"),
                       {QVariant::fromValue(QDBusObjectPath(session)),
                        QVariantMap{{QStringLiteral("mime_types"), QStringList{textType}},
                                    {QStringLiteral("session_is_owner"), false}}});
            // The token carries the start's number, "restore-1" and then "restore-2", so a test
            // can tell which one a client sends back later.
            return answerRequest(
                message, 0,
                {{QStringLiteral("devices"), static_cast<quint32>(1)},
                 {QStringLiteral("clipboard_enabled"), true},
                 {QStringLiteral("restore_token"), QStringLiteral("restore-%1").arg(start)}});
        }
        if (member == QStringLiteral("NotifyKeyboardKeysym")) {
            std::unique_lock lock(mutex);
            // Arguments 2 and 3 are the keysym and its state: 97 with state 0 is recorded as "0x61
            // up", and state 1 gives "down".
            keys.push_back(fmt::format("{:#x} {}", arguments.value(2).toInt(),
                                       arguments.value(3).toUInt() == 1 ? "down" : "up"));
            // The key is already recorded, so keys() shows it during the hold. Messages sent after
            // it wait until this one is answered.
            keysReleased.wait(lock, [this] { return !keysHeld; });
            return reply(message.createReply());
        }
        return false;
    }

    bool clipboard(const QDBusMessage& message) {
        const QString member = message.member();
        const QVariantList arguments = message.arguments();
        if (member == QStringLiteral("RequestClipboard")) {
            return reply(message.createReply());
        }
        if (member == QStringLiteral("SetSelection")) {
            const QStringList types =
                platform::portalMap(arguments.value(1)).value(QStringLiteral("mime_types")).toStringList();
            // The order mimics a desktop: the call is answered, the caller is told that it owns
            // the selection, and then it is asked for the text.
            reply(message.createReply());
            emitSignal(clipboardInterface, QStringLiteral("SelectionOwnerChanged"),
                       {arguments.value(0), QVariantMap{{QStringLiteral("mime_types"), types},
                                                        {QStringLiteral("session_is_owner"), true}}});
            // The focused application pastes at once.
            if (types.contains(textType)) {
                // The serial ties this transfer to the SelectionWrite and SelectionWriteDone that
                // follow. The first one is 1.
                emitSignal(clipboardInterface, QStringLiteral("SelectionTransfer"),
                           {arguments.value(0), textType, ++serial_});
            }
            return true;
        }
        if (member == QStringLiteral("SelectionWrite")) {
            int ends[2];
            if (::pipe(ends) != 0) {
                return false;
            }
            // Keeps the read end under the transfer's serial until the client says it is done.
            writeEnds_[arguments.value(1).toUInt()] = ends[0];
            // The reply carries a duplicate of the write end, so the local one is closed right
            // after. Left open, it would keep readPipe() from ever reaching end of file.
            reply(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[1]))));
            ::close(ends[1]);
            return true;
        }
        if (member == QStringLiteral("SelectionWriteDone")) {
            // An unknown serial is still answered, but records nothing.
            const auto found = writeEnds_.find(arguments.value(1).toUInt());
            if (found != writeEnds_.end()) {
                // The client must have closed its write end by now, or this read blocks the fake's
                // thread. Nothing is read earlier, so the text waits in the pipe's buffer until
                // this call.
                std::string data = readPipe(found->second);
                ::close(found->second);
                writeEnds_.erase(found);
                std::lock_guard lock(mutex);
                // The third argument says whether the write succeeded. On false the pipe is still
                // emptied and closed, but the text is dropped and the clipboard keeps its old
                // content.
                if (arguments.value(2).toBool()) {
                    pasted.push_back(data);
                    clipboardText = data;
                }
            }
            return reply(message.createReply());
        }
        if (member == QStringLiteral("SelectionRead")) {
            int ends[2];
            if (::pipe(ends) != 0) {
                return false;
            }
            // Copied out so that the mutex is not held during the write.
            std::string text;
            {
                std::lock_guard lock(mutex);
                text = clipboardText;
            }
            // The whole text is written before the client has the read end, so it must fit in the
            // pipe's buffer. Closing the write end before replying gives the reader its end of
            // file.
            if (::write(ends[1], text.data(), text.size()) < 0) {
                ::close(ends[1]);
                ::close(ends[0]);
                return false;
            }
            ::close(ends[1]);
            reply(message.createReply(QVariant::fromValue(QDBusUnixFileDescriptor(ends[0]))));
            ::close(ends[0]);
            return true;
        }
        return false;
    }

    QDBusConnection connection_;
    // Fixed at construction, so both threads may read it without the mutex.
    const FakePortal::Options options_;
    // Used on the fake's thread alone, like `writeEnds_`, and so not guarded by the mutex.
    std::uint32_t serial_ = 0;
    // Maps a transfer's serial to the read end kept here; the matching write end is with the
    // client.
    std::map<std::uint32_t, int> writeEnds_;
};

std::unique_ptr<FakePortal> FakePortal::start(const std::string& address, Options options) {
    // Numbers the connections, because connecting under a name already in use would hand back the
    // existing connection instead of a new one.
    static std::atomic<int> instances = 0;
    // The shortcut list must be known to Qt's D-Bus types before one can be sent or read.
    platform::registerPortalShortcutList();
    std::unique_ptr<FakePortal> portal(new FakePortal());
    portal->connectionName_ = fmt::format("fake-portal-{}", ++instances);
    portal->connection_ = std::make_unique<QDBusConnection>(QDBusConnection::connectToBus(
        QString::fromStdString(address), QString::fromStdString(portal->connectionName_)));
    if (!portal->connection_->isConnected()) {
        return nullptr;
    }
    portal->object_ = new FakePortalObject(*portal->connection_, options);
    // The object has no parent, which moving to another thread requires. From here on its messages
    // are handled there.
    portal->object_->moveToThread(&portal->thread_);
    portal->thread_.start();
    bool registered = false;
    // Blocks until the registration has run, which is what lets the lambda capture the local
    // `registered` by reference.
    QMetaObject::invokeMethod(
        portal->object_,
        [&] {
            // SubPath also brings in calls to paths below the portal's, such as a Close sent to a
            // session's own path.
            registered = portal->connection_->registerVirtualObject(portalPath, portal->object_,
                                                                    QDBusConnection::SubPath);
        },
        Qt::BlockingQueuedConnection);
    // The service name is taken last, so a client that sees it appear finds the object already in
    // place. If another owner has the name, the half-built portal is torn down and null returned.
    if (!registered || !portal->connection_->registerService(portalService)) {
        return nullptr;
    }
    return portal;
}

FakePortal::~FakePortal() {
    // A handler still waiting in a hold would keep the thread from reaching the blocking call
    // below, and the destructor would hang.
    holdKeys(false);
    holdSessions(false);
    if (thread_.isRunning()) {
        // Unregistering on the object's own thread means that no handler is running at that
        // moment. The thread is stopped afterwards.
        QMetaObject::invokeMethod(
            object_, [&] { connection_->unregisterObject(portalPath, QDBusConnection::UnregisterTree); },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }
    // Deleted once its thread has ended, so no event can still be on its way into it. Its copy of
    // the connection goes with it, before the named connection is closed.
    delete object_;
    connection_.reset();
    QDBusConnection::disconnectFromBus(QString::fromStdString(connectionName_));
}

// Returns a copy made under the lock, as the other readers do, so the caller's result does not
// change when a later call is recorded.
std::map<std::string, std::string> FakePortal::boundShortcuts() const {
    std::lock_guard lock(object_->mutex);
    return object_->bound;
}

std::map<std::string, std::string> FakePortal::createdShortcuts() const {
    std::lock_guard lock(object_->mutex);
    return object_->created;
}

std::vector<std::string> FakePortal::sessionTokens() const {
    std::lock_guard lock(object_->mutex);
    return object_->sessionTokens;
}

int FakePortal::bindCount() const {
    std::lock_guard lock(object_->mutex);
    return object_->bindCount;
}

// Takes effect the next time shortcuts are granted or listed; no signal tells the client about the
// change.
void FakePortal::setTriggerDescription(const std::string& id, const std::string& description) {
    std::lock_guard lock(object_->mutex);
    object_->descriptions[id] = description;
}

// Returns once the signal has been sent, not once the client has handled it, so tests still need
// to wait for the effect. Calling it on the fake's own thread would deadlock.
void FakePortal::activate(const std::string& id) {
    QMetaObject::invokeMethod(
        object_,
        [this, id] {
            QString session;
            {
                // The lock covers the copy alone, and the signal names the session created last.
                // The id is not checked against the bound shortcuts.
                std::lock_guard lock(object_->mutex);
                session = object_->shortcutsSession;
            }
            object_->emitSignal(shortcutsInterface, QStringLiteral("Activated"),
                                {QVariant::fromValue(QDBusObjectPath(session)), QString::fromStdString(id),
                                 static_cast<quint64>(0), QVariantMap()});
        },
        Qt::BlockingQueuedConnection);
}

// The counterpart of activate(). Nothing is remembered between them, so one can be sent without
// the other.
void FakePortal::deactivate(const std::string& id) {
    QMetaObject::invokeMethod(
        object_,
        [this, id] {
            QString session;
            {
                std::lock_guard lock(object_->mutex);
                session = object_->shortcutsSession;
            }
            object_->emitSignal(shortcutsInterface, QStringLiteral("Deactivated"),
                                {QVariant::fromValue(QDBusObjectPath(session)), QString::fromStdString(id),
                                 static_cast<quint64>(0), QVariantMap()});
        },
        Qt::BlockingQueuedConnection);
}

std::vector<std::string> FakePortal::keys() const {
    std::lock_guard lock(object_->mutex);
    return object_->keys;
}

std::vector<std::string> FakePortal::restoreTokensReceived() const {
    std::lock_guard lock(object_->mutex);
    return object_->restoreTokens;
}

void FakePortal::holdKeys(bool held) {
    {
        // The flag changes under the mutex, so a handler between testing it and going to sleep
        // cannot miss the notification.
        std::lock_guard lock(object_->mutex);
        object_->keysHeld = held;
    }
    object_->keysReleased.notify_all();
}

void FakePortal::holdSessions(bool held) {
    {
        std::lock_guard lock(object_->mutex);
        object_->sessionsHeld = held;
    }
    // Wakes the waiting handler to test the flag again; after holdSessions(true) it finds it still
    // set and goes on waiting.
    object_->sessionsReleased.notify_all();
}

int FakePortal::remoteDesktopStarts() const {
    std::lock_guard lock(object_->mutex);
    return object_->starts;
}

std::vector<std::string> FakePortal::pastedTexts() const {
    std::lock_guard lock(object_->mutex);
    return object_->pasted;
}

void FakePortal::offerText(const std::string& text) {
    QMetaObject::invokeMethod(
        object_,
        [this, text] {
            QString session;
            {
                std::lock_guard lock(object_->mutex);
                // The text is stored before the announcement, so a client that reads as soon as it
                // hears of it gets the new text.
                object_->clipboardText = text;
                session = object_->remoteSession;
            }
            // session_is_owner is false here, which tells another program's text from the client's
            // own SetSelection.
            object_->emitSignal(clipboardInterface, QStringLiteral("SelectionOwnerChanged"),
                                {QVariant::fromValue(QDBusObjectPath(session)),
                                 QVariantMap{{QStringLiteral("mime_types"), QStringList{textType}},
                                             {QStringLiteral("session_is_owner"), false}}});
        },
        Qt::BlockingQueuedConnection);
}

bool FakePortal::waitFor(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Tested before the deadline is looked at, so a condition that already holds returns at once,
    // and `done` runs at least once.
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        // Sleeps without running the caller's event loop, so `done` must process events itself if
        // it depends on any delivered to this thread.
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

} // namespace tamsel::testing
