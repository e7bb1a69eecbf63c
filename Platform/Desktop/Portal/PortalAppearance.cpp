#include "Platform/Desktop/Portal/PortalAppearance.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QVariant>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>
#include <string>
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
const QString contrastKey = QStringLiteral("contrast");
// Where desktops without the contrast key name their theme: GNOME's interface settings, and KDE's
// colour scheme, which Qt applications there follow.
const QString gnomeInterfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeThemeKey = QStringLiteral("gtk-theme");
const QString kdeGeneralNamespace = QStringLiteral("org.kde.kdeglobals.General");
const QString kdeColorSchemeKey = QStringLiteral("ColorScheme");
constexpr int appearanceReadTimeoutMs = 1000;

// Read answers a variant that older portals wrap in a second variant; an invalid value for anything
// else that is not a plain value.
QVariant unwrappedSettingValue(QVariant value) {
    for (int depth = 0; depth < 3; ++depth) {
        if (value.canConvert<QDBusVariant>() && value.userType() == qMetaTypeId<QDBusVariant>()) {
            value = value.value<QDBusVariant>().variant();
            continue;
        }
        if (value.userType() == qMetaTypeId<QDBusArgument>()) {
            const auto argument = value.value<QDBusArgument>();
            if (argument.currentType() != QDBusArgument::VariantType) {
                return {};
            }
            QDBusVariant inner;
            argument >> inner;
            value = inner.variant();
            continue;
        }
        break;
    }
    return value;
}

std::optional<unsigned> appearanceSchemeValue(const QVariant& wrapped) {
    const QVariant value = unwrappedSettingValue(wrapped);
    if (!value.isValid() || value.userType() == qMetaTypeId<QDBusArgument>()) {
        return std::nullopt;
    }
    bool ok = false;
    const unsigned scheme = value.toUInt(&ok);
    if (!ok) {
        return std::nullopt;
    }
    return scheme;
}

QDBusMessage readCall(const QString& settingNamespace, const QString& key) {
    QDBusMessage call = QDBusMessage::createMethodCall(appearanceService, appearancePath, appearanceInterface,
                                                       QStringLiteral("Read"));
    call << settingNamespace << key;
    return call;
}

// The value a Read answered; none when there is no portal or it does not know the key.
std::optional<QVariant> readValue(const QDBusMessage& reply) {
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) {
        return std::nullopt;
    }
    return reply.arguments().first();
}

// Every setting prefersDark() and prefersHigherContrast() may read, in the order they read them.
const std::vector<std::pair<QString, QString>>& questionSettings() {
    static const std::vector<std::pair<QString, QString>> settings = {
        {appearanceNamespace, appearanceKey},
        {appearanceNamespace, contrastKey},
        {gnomeInterfaceNamespace, gnomeThemeKey},
        {kdeGeneralNamespace, kdeColorSchemeKey},
    };
    return settings;
}

bool isThemeSetting(const QString& settingNamespace, const QString& key) {
    return (settingNamespace == gnomeInterfaceNamespace && key == gnomeThemeKey) ||
           (settingNamespace == kdeGeneralNamespace && key == kdeColorSchemeKey);
}

} // namespace

PortalAppearance::PortalAppearance(QDBusConnection bus) : bus_(std::move(bus)) {}

PortalAppearance::~PortalAppearance() {
    if (relay_) {
        bus_.disconnect(appearanceService, appearancePath, appearanceInterface,
                        QStringLiteral("SettingChanged"), relay_.get(), SLOT(deliver(QDBusMessage)));
    }
}

void PortalAppearance::askAhead() {
    if (!bus_.isConnected()) {
        return;
    }
    for (const auto& [settingNamespace, key] : questionSettings()) {
        asked_.push_back({settingNamespace, key,
                          bus_.asyncCall(readCall(settingNamespace, key), appearanceReadTimeoutMs)});
    }
    // Subscribing waits for the bus's own thread, which may be busy for milliseconds at a launch: the
    // wait falls here, on the asking thread, rather than where the application's thread watches.
    relaySignals();
}

std::optional<QVariant> PortalAppearance::setting(const QString& settingNamespace, const QString& key) const {
    if (!bus_.isConnected()) {
        return std::nullopt;
    }
    const auto asked = std::find_if(asked_.begin(), asked_.end(), [&](const AskedSetting& candidate) {
        return candidate.settingNamespace == settingNamespace && candidate.key == key;
    });
    if (asked != asked_.end()) {
        // The call's own timeout runs from when it was sent, so this waits at most what is left of it.
        QDBusPendingCall call = asked->call;
        asked_.erase(asked);
        call.waitForFinished();
        return readValue(call.reply());
    }
    return readValue(bus_.call(readCall(settingNamespace, key), QDBus::Block, appearanceReadTimeoutMs));
}

bool PortalAppearance::prefersDark() const {
    const std::optional<QVariant> value = setting(appearanceNamespace, appearanceKey);
    const std::optional<unsigned> scheme = value ? appearanceSchemeValue(*value) : std::nullopt;
    return scheme && isDarkScheme(*scheme);
}

bool PortalAppearance::prefersHigherContrast() const {
    const bool higher = higherContrastSetting();
    // Reads asked ahead for this question that it did not need answer no later one.
    std::erase_if(asked_, [](const AskedSetting& asked) {
        return asked.settingNamespace != appearanceNamespace || asked.key != appearanceKey;
    });
    return higher;
}

bool PortalAppearance::higherContrastSetting() const {
    if (const std::optional<QVariant> value = setting(appearanceNamespace, contrastKey)) {
        const std::optional<unsigned> contrast = appearanceSchemeValue(*value);
        return contrast == 1u;
    }
    // GTK's own override of the theme comes first, as GTK applications take it.
    if (const char* gtkTheme = std::getenv("GTK_THEME"); gtkTheme != nullptr && *gtkTheme != '\0') {
        return isHighContrastThemeName(gtkTheme);
    }
    for (const auto& [settingNamespace, key] : {std::pair{gnomeInterfaceNamespace, gnomeThemeKey},
                                                std::pair{kdeGeneralNamespace, kdeColorSchemeKey}}) {
        if (const std::optional<QVariant> value = setting(settingNamespace, key)) {
            const QVariant name = unwrappedSettingValue(*value);
            if (name.userType() == QMetaType::QString) {
                return isHighContrastThemeName(name.toString().toStdString());
            }
        }
    }
    return false;
}

bool PortalAppearance::isHighContrastThemeName(std::string_view name) {
    std::string letters;
    for (const char character : name) {
        if (std::isalnum(static_cast<unsigned char>(character)) != 0) {
            letters += static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
        }
    }
    return letters.find("highcontrast") != std::string::npos;
}

void PortalAppearance::watch(Listener listener) {
    listener_ = std::move(listener);
    relaySignals();
}

void PortalAppearance::watchContrast(ContrastListener listener) {
    contrastListener_ = std::move(listener);
    relaySignals();
}

void PortalAppearance::relaySignals() {
    if (relay_ || !bus_.isConnected()) {
        return;
    }
    relay_ = std::make_unique<PortalSignalRelay>([this](const QDBusMessage& message) {
        const QList<QVariant> arguments = message.arguments();
        if (arguments.size() < 3) {
            return;
        }
        const QString settingNamespace = arguments[0].toString();
        const QString key = arguments[1].toString();
        if (settingNamespace == appearanceNamespace && key == appearanceKey) {
            if (listener_) {
                const std::optional<unsigned> scheme = appearanceSchemeValue(arguments[2]);
                listener_(scheme && isDarkScheme(*scheme));
            }
        } else if (contrastListener_ && ((settingNamespace == appearanceNamespace && key == contrastKey) ||
                                         isThemeSetting(settingNamespace, key))) {
            // Read again as a whole: a theme's name counts only while the portal has no contrast key.
            contrastListener_(prefersHigherContrast());
        }
    });
    // The signals reach the listeners on the application's thread, whichever thread subscribed.
    if (const QCoreApplication* application = QCoreApplication::instance()) {
        relay_->moveToThread(application->thread());
    }
    bus_.connect(appearanceService, appearancePath, appearanceInterface, QStringLiteral("SettingChanged"),
                 relay_.get(), SLOT(deliver(QDBusMessage)));
}

} // namespace platform
