/*
 * Holds the process-wide road through Xwaylands's clipboard and keys. Its slot starts from null
 * rather than a do-nothing object, so callers of installed() must test the pointer before using
 * it.
 */
#include "Platform/Input/XwaylandRoad.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

ProviderSlot<const XwaylandRoad>& xwaylandRoadSlot() {
    static ProviderSlot<const XwaylandRoad> slot(nullptr);
    return slot;
}

} // namespace

std::shared_ptr<const XwaylandRoad> XwaylandRoad::installed() {
    return xwaylandRoadSlot().current();
}

void XwaylandRoad::install(std::shared_ptr<const XwaylandRoad> road) {
    xwaylandRoadSlot().install(std::move(road));
}

} // namespace platform
