/*
 * Plays both sides of a desktop tray for a test: the watcher that tray icons register with, and
 * the host that opens an icon's menu and clicks in it. Registrations arrive at
 * StatusNotifierWatcherObject on a thread of its own and are kept in a list under a mutex. A test
 * takes a name from registeredItems, passes it to showMenu to get the entries, and passes an
 * entry's id to click. The host side makes blocking calls over the same connection, each with a
 * time limit, and reports failure as an empty optional or false.
 */
#include "tests/TamselVoice/App/FakeStatusNotifierWatcher.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <atomic>
#include <mutex>

namespace tamsel::app::testing {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString itemPath = QStringLiteral("/StatusNotifierItem");
const QString dbusMenu = QStringLiteral("com.canonical.dbusmenu");
// Applies to each call on its own: showMenu makes up to three, so it can block for about 15
// seconds in the worst case.
constexpr int callTimeoutMilliseconds = 5000;

// Blocks the calling thread until the reply or the timeout. An error reply and a timeout both come
// back as nullopt, so callers cannot tell them apart.
std::optional<QDBusMessage> call(QDBusConnection& bus, const QString& service, const QString& path,
                                 const QString& interface, const QString& method,
                                 const QVariantList& arguments) {
    QDBusMessage message = QDBusMessage::createMethodCall(service, path, interface, method);
    message.setArguments(arguments);
    QDBusMessage reply = bus.call(message, QDBus::Block, callTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        return std::nullopt;
    }
    return reply;
}

// The object path of the item's menu, from its Menu property.
std::optional<QString> menuPath(QDBusConnection& bus, const QString& item) {
    const auto reply =
        call(bus, item, itemPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"),
             {QStringLiteral("org.kde.StatusNotifierItem"), QStringLiteral("Menu")});
    if (!reply || reply->arguments().isEmpty()) {
        return std::nullopt;
    }
    // Properties.Get wraps its result in a variant, which has to come off before the object path
    // can be read.
    const QVariant menu = reply->arguments().first().value<QDBusVariant>().variant();
    return menu.value<QDBusObjectPath>().path();
}

// Reads an array of string arrays, one inner array for each key combination: [["Control", "Q"]]
// gives one combination of two keys.
std::vector<std::vector<std::string>> shortcutOf(const QVariant& value) {
    std::vector<std::vector<std::string>> shortcut;
    // Const so that the reading overloads of QDBusArgument are chosen; on a non-const one, calls
    // such as endArray are those for writing.
    const auto argument = value.value<QDBusArgument>();
    argument.beginArray();
    while (!argument.atEnd()) {
        QStringList keys;
        argument >> keys;
        std::vector<std::string> combination;
        for (const QString& key : keys) {
            combination.push_back(key.toStdString());
        }
        shortcut.push_back(std::move(combination));
    }
    argument.endArray();
    return shortcut;
}

// One (ia{sv}av) layout item, its children left out.
FakeStatusNotifierWatcher::MenuEntry entryOf(const QDBusArgument& argument) {
    FakeStatusNotifierWatcher::MenuEntry entry;
    QVariantMap properties;
    argument.beginStructure();
    // The fields must be read in the order of the signature: the id, the property map, then the
    // array of children.
    argument >> entry.id >> properties;
    argument.beginArray();
    while (!argument.atEnd()) {
        QDBusVariant child;
        // Read and dropped. Each child has to be taken out all the same, or atEnd would not become
        // true and the loop would not end.
        argument >> child;
    }
    argument.endArray();
    argument.endStructure();
    entry.label = properties.value(QStringLiteral("label")).toString().toStdString();
    // A menu may leave out properties that have their default value, so a missing type reads as
    // "standard" and a missing enabled as true. A missing label gives an empty string.
    entry.type =
        properties.value(QStringLiteral("type"), QStringLiteral("standard")).toString().toStdString();
    entry.enabled = properties.value(QStringLiteral("enabled"), true).toBool();
    entry.childrenDisplay = properties.value(QStringLiteral("children-display")).toString().toStdString();
    // Checked first because shortcutOf expects a real array; without the property the entry keeps
    // the shortcut it was built with.
    if (properties.contains(QStringLiteral("shortcut"))) {
        entry.shortcut = shortcutOf(properties.value(QStringLiteral("shortcut")));
    }
    return entry;
}

} // namespace

// Outside the anonymous namespace: the connection, declared in the header, points to it.
class StatusNotifierWatcherObject : public QDBusVirtualObject {
public:
    // Describes the watcher to clients that introspect it before they call. The types here have to
    // match what handleMessage sends: "as" for the items, "b" for the host flag and "i" for the
    // version.
    QString introspect(const QString& /*path*/) const override {
        return QStringLiteral("<interface name=\"org.kde.StatusNotifierWatcher\">"
                              "<method name=\"RegisterStatusNotifierItem\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<method name=\"RegisterStatusNotifierHost\"><arg name=\"service\" type=\"s\" "
                              "direction=\"in\"/></method>"
                              "<property name=\"RegisteredStatusNotifierItems\" type=\"as\" access=\"read\"/>"
                              "<property name=\"IsStatusNotifierHostRegistered\" type=\"b\" access=\"read\"/>"
                              "<property name=\"ProtocolVersion\" type=\"i\" access=\"read\"/>"
                              "<signal name=\"StatusNotifierItemRegistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierItemUnregistered\"><arg type=\"s\"/></signal>"
                              "<signal name=\"StatusNotifierHostRegistered\"/>"
                              "</interface>");
    }

    // Runs on the watcher's thread. True means a reply was sent; false leaves the message for Qt
    // to deal with, as for Set on the properties or a registration without an argument.
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        const QList<QVariant> arguments = message.arguments();
        if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties")) {
            if (message.member() == QStringLiteral("Get") && arguments.size() == 2) {
                // Get must answer with a variant, so the value is wrapped here. The interface name
                // in the first argument is not looked at.
                connection.send(message.createReply(
                    QVariant::fromValue(QDBusVariant(property(arguments[1].toString())))));
                return true;
            }
            if (message.member() == QStringLiteral("GetAll")) {
                // The values go in unwrapped, since Qt sends a QVariantMap as a map of strings to
                // variants.
                QVariantMap all;
                for (const QString& name :
                     {QStringLiteral("RegisteredStatusNotifierItems"),
                      QStringLiteral("IsStatusNotifierHostRegistered"), QStringLiteral("ProtocolVersion")}) {
                    all.insert(name, property(name));
                }
                connection.send(message.createReply(all));
                return true;
            }
            return false;
        }
        if (message.member() == QStringLiteral("RegisterStatusNotifierItem") && !arguments.isEmpty()) {
            {
                // The lock ends before the reply is sent, and the item is in the list by then: a
                // caller that has its reply can count on finding it in registeredItems.
                std::lock_guard lock(mutex);
                // Kept as sent and in order of arrival. An item that registers twice is listed
                // twice.
                items.push_back(arguments[0].toString().toStdString());
            }
            connection.send(message.createReply());
            return true;
        }
        if (message.member() == QStringLiteral("RegisterStatusNotifierHost")) {
            // Acknowledged but not recorded, as the host flag is true in any case.
            connection.send(message.createReply());
            return true;
        }
        return false;
    }

    QVariant property(const QString& name) const {
        if (name == QStringLiteral("IsStatusNotifierHostRegistered")) {
            // An item that asks is told a host is there, though showMenu and click play that part
            // without registering.
            return true;
        }
        if (name == QStringLiteral("ProtocolVersion")) {
            // An int, to match the type "i" given in introspect.
            return 0;
        }
        // Any name other than the two above gets the item list. The lock is needed because a test
        // may be copying the list at the same moment.
        std::lock_guard lock(mutex);
        QStringList registered;
        for (const std::string& item : items) {
            registered << QString::fromStdString(item);
        }
        return registered;
    }

    // Mutable because property is const and still has to lock it.
    mutable std::mutex mutex;
    std::vector<std::string> items;
};

// The object is held by a plain pointer because it must be deleted on the thread it lives on; the
// watcher's destructor arranges that.
struct FakeStatusNotifierWatcher::Connection {
    QString name;
    std::unique_ptr<QDBusConnection> bus;
    QThread thread;
    StatusNotifierWatcherObject* object = nullptr;
};

std::unique_ptr<FakeStatusNotifierWatcher> FakeStatusNotifierWatcher::start(const std::string& address) {
    static std::atomic<int> connections = 0;
    std::unique_ptr<FakeStatusNotifierWatcher> watcher(new FakeStatusNotifierWatcher());
    watcher->connection_ = std::make_unique<Connection>();
    Connection& connection = *watcher->connection_;
    // The name must be unique in the process, or connectToBus would hand back the connection of an
    // earlier watcher. The counter gives 1, 2 and so on.
    connection.name = QStringLiteral("fake-status-notifier-watcher-%1").arg(++connections);
    connection.bus = std::make_unique<QDBusConnection>(
        QDBusConnection::connectToBus(QString::fromStdString(address), connection.name));
    if (!connection.bus->isConnected()) {
        return nullptr;
    }
    connection.thread.start();
    connection.object = new StatusNotifierWatcherObject();
    // Comes before registration, so the first call is already handled on the watcher's thread and
    // is answered while the test's thread blocks.
    connection.object->moveToThread(&connection.thread);
    // The object is registered before the service name, so an item that sees the name appear can
    // register at once. If either fails, the watcher is destroyed on return and its destructor
    // undoes the steps taken so far.
    if (!connection.bus->registerVirtualObject(watcherPath, connection.object) ||
        !connection.bus->registerService(watcherService)) {
        return nullptr;
    }
    return watcher;
}

// Stops incoming calls first, then queues the object's deletion on its own thread, and ends that
// thread before the connection goes. Each part is checked because start may have given up halfway.
FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    if (!connection_) {
        return;
    }
    if (connection_->bus) {
        connection_->bus->unregisterObject(watcherPath);
    }
    if (connection_->object) {
        connection_->object->deleteLater();
    }
    connection_->thread.quit();
    connection_->thread.wait();
    // Dropped before the disconnect, since a handle still held would keep the connection alive.
    connection_->bus.reset();
    QDBusConnection::disconnectFromBus(connection_->name);
}

// Returns a copy made under the lock, so the caller can go through it while more items register.
std::vector<std::string> FakeStatusNotifierWatcher::registeredItems() const {
    std::lock_guard lock(connection_->object->mutex);
    return connection_->object->items;
}

// Does what a tray does to open a menu and returns the direct entries under parent; 0 is the root
// in dbusmenu. Nullopt means that a call failed or the reply was too short, while a menu without
// entries gives an empty vector. The calling thread blocks, so the item has to be served by
// another one.
std::optional<std::vector<FakeStatusNotifierWatcher::MenuEntry>>
FakeStatusNotifierWatcher::showMenu(const std::string& item, int parent) const {
    QDBusConnection& bus = *connection_->bus;
    const QString service = QString::fromStdString(item);
    const std::optional<QString> menu = menuPath(bus, service);
    // AboutToShow goes first, so the application can bring the menu up to date before its layout
    // is read. The call has to succeed, but what it answers is not used.
    if (!menu || !call(bus, service, *menu, dbusMenu, QStringLiteral("AboutToShow"), {parent})) {
        return std::nullopt;
    }
    // Depth 1 asks for the direct children without their submenus, and the empty name list asks
    // for all properties.
    const auto layout =
        call(bus, service, *menu, dbusMenu, QStringLiteral("GetLayout"), {parent, 1, QStringList()});
    // The reply holds the revision first and the layout second, so fewer than two arguments leaves
    // nothing to read.
    if (!layout || layout->arguments().size() < 2) {
        return std::nullopt;
    }
    // (ia{sv}av): the parent, then its entries, each a variant holding the same structure.
    const auto root = layout->arguments().at(1).value<QDBusArgument>();
    std::vector<MenuEntry> entries;
    // The parent's own id and properties are read just to get past them to the array of its
    // children.
    int id = 0;
    QVariantMap properties;
    root.beginStructure();
    root >> id >> properties;
    root.beginArray();
    while (!root.atEnd()) {
        QDBusVariant child;
        root >> child;
        // Each child is a variant around a structure of the same shape as the root, so it is
        // unwrapped once and then read by entryOf.
        entries.push_back(entryOf(child.variant().value<QDBusArgument>()));
    }
    root.endArray();
    root.endStructure();
    return entries;
}

// Sends the event a tray sends when an entry is chosen. True means the item answered the call; it
// does not say that the entry's action has finished, so a test still has to wait for the effect.
bool FakeStatusNotifierWatcher::click(const std::string& item, int id) const {
    QDBusConnection& bus = *connection_->bus;
    const QString service = QString::fromStdString(item);
    const std::optional<QString> menu = menuPath(bus, service);
    // The argument types must match the signature "isvu": the data is a variant holding an unused
    // 0, and the timestamp is written 0U so that it goes out unsigned.
    return menu && call(bus, service, *menu, dbusMenu, QStringLiteral("Event"),
                        {id, QStringLiteral("clicked"), QVariant::fromValue(QDBusVariant(0)), 0U});
}

} // namespace tamsel::app::testing
