#include "Platform/Input/SystemShortcuts.h"

#include "Platform/Input/Internal/ProviderSlot.h"

namespace platform {
namespace {

class NoSystemShortcuts final : public SystemShortcuts {
public:
    bool isTaken(const KeyChord&) override { return false; }
};

input_internal::ProviderSlot<SystemShortcuts>& systemShortcutsSlot() {
    static input_internal::ProviderSlot<SystemShortcuts> slot(std::make_shared<NoSystemShortcuts>());
    return slot;
}

} // namespace

std::shared_ptr<SystemShortcuts> SystemShortcuts::installed() {
    return systemShortcutsSlot().current();
}

void SystemShortcuts::install(std::shared_ptr<SystemShortcuts> shortcuts) {
    systemShortcutsSlot().install(std::move(shortcuts));
}

} // namespace platform
