#include "Platform/Desktop/Portal/PortalAppearance.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QVariant>

#include <optional>
#include <utility>

#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalSignalRelay.h"

namespace platform {

namespace {

const QString appearanceService = QString::fromLatin1(PortalClient::service);
const QString appearancePath = QString::fromLatin1(PortalClient::path);
const QString appearanceInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString appearanceKey = QStringLiteral("color-scheme");
constexpr int appearanceReadTimeoutMs = 1000;

// Read answers a variant that older portals wrap in a second variant.
std::optional<unsigned> appearanceSchemeValue(QVariant value) {
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
            continue;
        }
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType) {
                return std::nullopt;
            }
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
            continue;
        }
        break;
    }
    bool ok = false;
    const unsigned scheme = value.toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return scheme;
}

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus) : bus_(std::move(bus)) {}

PortalAppearance::~PortalAppearance() {
    if (relay_) {
        bus_.disconnect(appearanceService, appearancePath, appearanceInterface,
                        QStringLiteral("SettingChanged"), relay_.get(), SLOT(deliver(QDBusMessage)));
    }
}

bool PortalAppearance::prefersDark() const {
    if (!bus_.isConnected()) {
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(appearanceService, appearancePath, appearanceInterface,
                                                       QStringLiteral("Read"));
    call << appearanceNamespace << appearanceKey;
    const QDBusMessage reply = bus_.call(call, QDBus::Block, appearanceReadTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return false;
    }
    const std::optional<unsigned> scheme = appearanceSchemeValue(reply.arguments().first());
    return scheme && isDarkScheme(*scheme);
}

void PortalAppearance::watch(Listener listener) {
    listener_ = std::move(listener);
    if (relay_ || !bus_.isConnected()) {
        return;
    }
    relay_ = std::make_unique<PortalSignalRelay>([this](const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 3 || arguments[0].toString() != appearanceNamespace ||
            arguments[1].toString() != appearanceKey || !listener_) {
            return;
        }
        const std::optional<unsigned> scheme = appearanceSchemeValue(arguments[2]);
        listener_(scheme && isDarkScheme(*scheme));
    });
    bus_.connect(appearanceService, appearancePath, appearanceInterface, QStringLiteral("SettingChanged"),
                 relay_.get(), SLOT(deliver(QDBusMessage)));
}

} // namespace platform
