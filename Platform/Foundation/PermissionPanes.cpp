#include "Platform/Foundation/PermissionPanes.h"

#include "Platform/Foundation/ProviderSlot.h"

namespace platform {
namespace {

// A process without a desktop back end has no settings application to open.
class NoPermissionPanes final : public PermissionPanes {
public:
    void open(Pane /*pane*/) override {}
};

ProviderSlot<PermissionPanes>& permissionPanesSlot() {
    static ProviderSlot<PermissionPanes> slot(std::make_shared<NoPermissionPanes>());
    return slot;
}

} // namespace

std::shared_ptr<PermissionPanes> PermissionPanes::installed() {
    return permissionPanesSlot().current();
}

void PermissionPanes::install(std::shared_ptr<PermissionPanes> panes) {
    permissionPanesSlot().install(std::move(panes));
}

} // namespace platform
