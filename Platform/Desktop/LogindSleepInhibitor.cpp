#include "Platform/Desktop/LogindSleepInhibitor.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>

#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

const QString inhibitService = QStringLiteral("org.freedesktop.login1");
const QString inhibitPath = QStringLiteral("/org/freedesktop/login1");
const QString inhibitInterface = QStringLiteral("org.freedesktop.login1.Manager");
// Recording starts while the user waits; a logind that does not answer must not hold it up for long.
constexpr int inhibitCallTimeoutMilliseconds = 2000;

// logind keeps the lock until every copy of its descriptor is closed; this is the one we keep.
class LogindInhibition final : public SleepInhibitor::Inhibition {
public:
    explicit LogindInhibition(int descriptor) : descriptor_(descriptor) {}
    ~LogindInhibition() override { ::close(descriptor_); }
    LogindInhibition(const LogindInhibition&) = delete;
    LogindInhibition& operator=(const LogindInhibition&) = delete;

private:
    int descriptor_;
};

} // namespace

LogindSleepInhibitor::LogindSleepInhibitor(std::optional<QDBusConnection> bus) : bus_(std::move(bus)) {}

QDBusConnection LogindSleepInhibitor::bus() const {
    return bus_ ? *bus_ : QDBusConnection::systemBus();
}

std::unique_ptr<SleepInhibitor::Inhibition>
LogindSleepInhibitor::preventIdleSleep(const std::string& reason) {
    QDBusConnection bus = this->bus();
    if (!bus.isConnected()) {
        const QString why = bus.lastError().message();
        throw SleepInhibitorError(why.isEmpty() ? std::string("the system bus cannot be reached")
                                                : why.toStdString());
    }
    QDBusMessage call = QDBusMessage::createMethodCall(inhibitService, inhibitPath, inhibitInterface,
                                                       QStringLiteral("Inhibit"));
    call << QStringLiteral("sleep:idle") << QStringLiteral("Tamsel Voice") << QString::fromStdString(reason)
         << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, inhibitCallTimeoutMilliseconds);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        throw SleepInhibitorError(reply.errorMessage().toStdString());
    }
    const QVariantList arguments = reply.arguments();
    const auto descriptor =
        arguments.isEmpty() ? QDBusUnixFileDescriptor() : arguments.first().value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        throw SleepInhibitorError("logind returned no inhibitor descriptor");
    }
    // The reply's copy closes with the message; ours stays open for as long as the inhibition lives.
    const int kept = ::fcntl(descriptor.fileDescriptor(), F_DUPFD_CLOEXEC, 0);
    if (kept < 0) {
        throw SleepInhibitorError("cannot keep the inhibitor descriptor");
    }
    return std::make_unique<LogindInhibition>(kept);
}

} // namespace platform
