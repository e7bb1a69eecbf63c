/*
 * Reads and writes the clipboard through pipes the portal hands out, using the session of
 * PortalRemoteDesktop, or passes the call to the fallback where that session shares no clipboard.
 * A write only announces its formats; the data stays in memory and goes out in transfer() when a
 * program pastes. Signals reach clipboardSignal(), which tracks who owns the clipboard and wakes a
 * write waiting for ownership. The mutex guards that shared state and is released before each
 * portal call and pipe transfer.
 */
#include "Platform/Desktop/Portal/PortalPasteboard.h"

#include <QDBusObjectPath>
#include <QDBusUnixFileDescriptor>
#include <QVariantMap>

#include <unistd.h>

#include "Platform/Desktop/Portal/PortalClient.h"
#include "Platform/Desktop/Portal/PortalRemoteDesktop.h"
#include "Platform/Desktop/Portal/PortalValues.h"
#include "Platform/Desktop/Shared/ClipboardPipes.h"
#include "Platform/Desktop/Shared/DBusReplyShape.h"

namespace platform {
namespace {

const QString portalClipboard = QStringLiteral("org.freedesktop.portal.Clipboard");
// The desktop reports a new owner of the clipboard at once; one that does not is not waited on longer.
constexpr auto ownershipPatience = std::chrono::milliseconds(500);

// The caller owns the descriptor returned and must close it.
std::optional<int> ownedDescriptor(const std::optional<QDBusMessage>& reply) {
    if (!reply || !DBusReplyShape::starts(*reply, "h", "The clipboard portal's pipe")) {
        return std::nullopt;
    }
    const auto descriptor = reply->arguments().first().value<QDBusUnixFileDescriptor>();
    if (!descriptor.isValid()) {
        return std::nullopt;
    }
    // QDBusUnixFileDescriptor closes its own descriptor when it is destroyed, so only a duplicate
    // outlives this function.
    const int duplicate = ::dup(descriptor.fileDescriptor());
    return duplicate < 0 ? std::nullopt : std::optional<int>(duplicate);
}

} // namespace

PortalPasteboard::PortalPasteboard(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                                   std::shared_ptr<Pasteboard> fallback)
    : remoteDesktop_(std::move(remoteDesktop)), fallback_(std::move(fallback)) {
    remoteDesktop_->setClipboardHandler(
        [this](const QString& member, const QDBusMessage& message) { clipboardSignal(member, message); });
}

PortalPasteboard::~PortalPasteboard() {
    // The handler holds a bare pointer to this object, so it is taken off before the members go.
    remoteDesktop_->setClipboardHandler(nullptr);
}

std::vector<PasteboardItem> PortalPasteboard::items() {
    // This check can start the remote-desktop session, so the first call may last as long as the
    // desktop's prompt.
    if (!remoteDesktop_->clipboardGranted()) {
        return fallback_->items();
    }
    QStringList offered;
    {
        std::lock_guard lock(mutex_);
        // What we wrote is answered from memory, without a pipe back to ourselves. An entry
        // without formats gives an empty list, not one empty item.
        if (written_) {
            return written_->types.empty() ? std::vector<PasteboardItem>{} : std::vector{*written_};
        }
        offered = offered_;
    }
    const QString session = remoteDesktop_->sessionHandle();
    PasteboardItem item;
    for (const QString& type : offered) {
        // A format that cannot be read is left out and the others are still returned.
        if (std::optional<std::string> data = read(session, type)) {
            item.types.emplace_back(type.toStdString(), std::move(*data));
        }
    }
    return item.types.empty() ? std::vector<PasteboardItem>{} : std::vector{item};
}

std::optional<std::string> PortalPasteboard::read(const QString& session, const QString& type) {
    const std::optional<int> descriptor =
        ownedDescriptor(remoteDesktop_->client().call(portalClipboard, QStringLiteral("SelectionRead"),
                                                      {QVariant::fromValue(QDBusObjectPath(session)), type}));
    if (!descriptor) {
        return std::nullopt;
    }
    std::optional<std::string> data = ClipboardPipes::readAll(*descriptor);
    ::close(*descriptor);
    return data;
}

void PortalPasteboard::write(const std::vector<PasteboardItem>& items) {
    if (!remoteDesktop_->clipboardGranted()) {
        fallback_->write(items);
        return;
    }
    PasteboardItem merged = ClipboardPipes::mergedItem(items);
    QStringList types;
    for (const auto& type : merged.types) {
        types.append(QString::fromStdString(type.first));
    }
    std::int64_t ownerships = 0;
    {
        // Set before SetSelection goes out, because a transfer or the ownership signal may arrive
        // before that call returns. The ownership count is taken under the same lock, so no later
        // signal is missed.
        std::lock_guard lock(mutex_);
        written_ = std::move(merged);
        offered_.clear();
        ++changeCount_;
        ownerships = ownerships_;
    }
    remoteDesktop_->client().call(portalClipboard, QStringLiteral("SetSelection"),
                                  {QVariant::fromValue(QDBusObjectPath(remoteDesktop_->sessionHandle())),
                                   QVariantMap{{QStringLiteral("mime_types"), types}}});
    std::unique_lock lock(mutex_);
    // Comparing counts catches a signal that came before the wait began: with 3 noted above and 4
    // now, it ends at once. After the patience runs out the write returns all the same.
    owned_.wait_for(lock, ownershipPatience, [&] { return ownerships_ != ownerships; });
}

std::int64_t PortalPasteboard::changeCount() {
    if (!remoteDesktop_->clipboardGranted()) {
        return fallback_->changeCount();
    }
    std::lock_guard lock(mutex_);
    return changeCount_;
}

void PortalPasteboard::clipboardSignal(const QString& member, const QDBusMessage& message) {
    const QVariantList values = message.arguments();
    if (member == QStringLiteral("SelectionTransfer") &&
        DBusReplyShape::starts(message, "osu", "The clipboard portal's transfer")) {
        transfer(values.at(1).toString(), values.at(2).toUInt());
        return;
    }
    if (member != QStringLiteral("SelectionOwnerChanged") ||
        !DBusReplyShape::starts(message, "oa{sv}", "The clipboard portal's new owner")) {
        return;
    }
    const QVariantMap options = portalMap(values.at(1));
    // Our own selection taking over was counted when we wrote it.
    if (options.value(QStringLiteral("session_is_owner")).toBool()) {
        {
            // This wakes write() and leaves `written_` alone, since transfer() still serves pastes
            // from it.
            std::lock_guard lock(mutex_);
            ++ownerships_;
        }
        owned_.notify_all();
        return;
    }
    std::lock_guard lock(mutex_);
    // Another program's entry replaces ours; from here items() reads the formats offered through
    // the portal.
    written_.reset();
    offered_ = options.value(QStringLiteral("mime_types")).toStringList();
    ++changeCount_;
}

void PortalPasteboard::transfer(const QString& type, std::uint32_t serial) {
    std::optional<std::string> data;
    {
        std::lock_guard lock(mutex_);
        // Copied under the lock, since another write or a new owner can replace `written_` while
        // the pipe is being filled.
        if (const std::string* written = written_ ? written_->data(type.toStdString()) : nullptr) {
            data = *written;
        }
    }
    PortalClient& client = remoteDesktop_->client();
    const QVariant session = QVariant::fromValue(QDBusObjectPath(remoteDesktop_->sessionHandle()));
    bool written = false;
    if (data) {
        if (const std::optional<int> descriptor = ownedDescriptor(
                client.call(portalClipboard, QStringLiteral("SelectionWrite"), {session, serial}))) {
            written = ClipboardPipes::writeAll(*descriptor, *data);
            ::close(*descriptor);
        }
    }
    // Sent for every transfer, also with false when we do not hold the format, got no pipe or
    // could not write it all, so that the portal learns how the request ended.
    client.call(portalClipboard, QStringLiteral("SelectionWriteDone"), {session, serial, written});
}

} // namespace platform
