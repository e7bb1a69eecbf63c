#pragma once

#include <QDBusMessage>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <memory>
#include <mutex>

#include "Platform/Input/Pasteboard.h"

namespace platform {

class PortalRemoteDesktop;

// The clipboard of a Wayland session through the clipboard portal on the remote-desktop session, which
// is the clipboard the keystrokes of that session paste from. Like the desktop's own it holds one entry:
// a write of several items merges them (the first item's data wins a format). Where the portal is
// missing or refused, every call goes to the fallback (the Qt clipboard). The change count is ours:
// raised on every write of ours and whenever another program takes the clipboard. A write returns once
// the desktop reports the session owns the clipboard: the portal passes calls on in any order, and a paste
// key that overtook the selection would paste nothing. Thread-safe.
class PortalPasteboard final : public Pasteboard {
public:
    PortalPasteboard(std::shared_ptr<PortalRemoteDesktop> remoteDesktop,
                     std::shared_ptr<Pasteboard> fallback);
    ~PortalPasteboard() override;

    std::vector<PasteboardItem> items() override;
    void write(const std::vector<PasteboardItem>& items) override;
    std::int64_t changeCount() override;
    TextRoad pasteRoad() const override { return TextRoad::portalClipboardPaste; }

private:
    void clipboardSignal(const QString& member, const QDBusMessage& message);
    void transfer(const QString& type, std::uint32_t serial);
    std::optional<std::string> read(const QString& session, const QString& type);

    const std::shared_ptr<PortalRemoteDesktop> remoteDesktop_;
    const std::shared_ptr<Pasteboard> fallback_;

    std::mutex mutex_;
    // What another program offers, while it holds the clipboard.
    QStringList offered_;
    // What we offer, while we hold it.
    std::optional<PasteboardItem> written_;
    std::int64_t changeCount_ = 0;
    // Raised each time the desktop reports the session owns the clipboard.
    std::int64_t ownerships_ = 0;
    std::condition_variable owned_;
};

} // namespace platform
