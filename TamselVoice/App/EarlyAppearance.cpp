/*
 * Makes the portal on a worker thread and hands it over through a promise, so portal() blocks only
 * until the questions have been sent, not until they are answered.
 */
#include "TamselVoice/App/EarlyAppearance.h"

#include <QDBusConnection>

#include "Platform/Desktop/Portal/PortalAppearance.h"

namespace tamsel::app {

EarlyAppearance::EarlyAppearance()
    : portal_(promise_.get_future()), thread_([this] {
          auto portal = std::make_shared<platform::PortalAppearance>(QDBusConnection::sessionBus());
          portal->askAhead();
          promise_.set_value(std::move(portal));
      }) {}

EarlyAppearance::~EarlyAppearance() = default;

std::shared_ptr<platform::PortalAppearance> EarlyAppearance::portal() {
    return portal_.get();
}

} // namespace tamsel::app
