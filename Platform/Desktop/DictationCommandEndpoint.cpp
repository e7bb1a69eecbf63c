#include "Platform/Desktop/DictationCommandEndpoint.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVirtualObject>

#include <unistd.h>
#include <utility>

namespace platform {

// The object at DictationCommand::objectPath: one method per command, none with arguments or results.
class DictationCommandObject final : public QDBusVirtualObject {
public:
    explicit DictationCommandObject(std::function<void(DictationCommand)> handler)
        : handler_(std::move(handler)) {}

    QString introspect(const QString&) const override {
        QString methods;
        for (const DictationCommand command : DictationCommand::allCases) {
            methods += QStringLiteral("<method name=\"%1\"/>")
                           .arg(QString::fromLatin1(command.methodName().data(),
                                                    static_cast<qsizetype>(command.methodName().size())));
        }
        return QStringLiteral("<interface name=\"%1\">%2</interface>")
            .arg(QString::fromLatin1(DictationCommand::interfaceName), methods);
    }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        if (message.type() != QDBusMessage::MethodCallMessage ||
            message.interface() != QLatin1String(DictationCommand::interfaceName)) {
            return false;
        }
        const std::optional<DictationCommand> command =
            DictationCommand::fromMethodName(message.member().toStdString());
        if (!command || !message.arguments().isEmpty()) {
            return false;
        }
        // A session bus serves one user, unless its policy lets others in: the dictation is ours alone.
        const QDBusReply<uint> user = connection.interface()->serviceUid(message.service());
        if (!user.isValid() || user.value() != ::getuid()) {
            connection.send(
                message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
                                         QStringLiteral("Dictation takes commands from its own user only")));
            return true;
        }
        connection.send(message.createReply());
        handler_(*command);
        return true;
    }

private:
    std::function<void(DictationCommand)> handler_;
};

DictationCommandEndpoint::DictationCommandEndpoint(std::string busName,
                                                   std::function<void(DictationCommand)> handler,
                                                   QDBusConnection bus)
    : bus_(std::move(bus)), busName_(std::move(busName)),
      object_(std::make_unique<DictationCommandObject>(std::move(handler))) {
    if (!bus_.isConnected() || bus_.interface() == nullptr ||
        !bus_.registerVirtualObject(QString::fromLatin1(DictationCommand::objectPath), object_.get())) {
        logger_.error("dictation commands unavailable: no session bus");
        return;
    }
    const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> registered =
        bus_.interface()->registerService(QString::fromStdString(busName_),
                                          QDBusConnectionInterface::DontQueueService,
                                          QDBusConnectionInterface::DontAllowReplacement);
    if (registered.isValid() && registered.value() == QDBusConnectionInterface::ServiceRegistered) {
        state_ = State::serving;
        logger_.notice("dictation commands served on the session bus as {}", log::pub(busName_));
        return;
    }
    bus_.unregisterObject(QString::fromLatin1(DictationCommand::objectPath));
    state_ = registered.isValid() ? State::nameTaken : State::unavailable;
    if (state_ == State::nameTaken) {
        logger_.error("dictation commands go to another program, which holds {} on the session bus",
                      log::pub(busName_));
    } else {
        logger_.error("dictation commands unavailable: {} could not be taken on the session bus",
                      log::pub(busName_));
    }
}

DictationCommandEndpoint::~DictationCommandEndpoint() {
    if (state_ != State::serving) {
        return;
    }
    bus_.interface()->unregisterService(QString::fromStdString(busName_));
    bus_.unregisterObject(QString::fromLatin1(DictationCommand::objectPath));
}

} // namespace platform
