#include "Platform/Desktop/QtLinkOpener.h"

#include <QDesktopServices>
#include <QUrl>

namespace platform {

bool QtLinkOpener::open(const std::string& link) {
    if (!opens(link)) {
        logRefusal();
        return false;
    }
    // The text already passed the syntax check; strict parsing keeps it as written.
    QUrl url = QUrl::fromEncoded(QByteArray::fromStdString(link), QUrl::StrictMode);
    if (!url.isValid()) {
        logRefusal();
        return false;
    }
    return QDesktopServices::openUrl(url);
}

} // namespace platform
